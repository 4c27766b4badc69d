// Opens an address in the user's default browser without blocking the frame loop.
#pragma once

void openPage(const char* url);
