// The platform's entry point hands over to the program's own main routine.
#pragma once

// Defined by each program; argv is the command line in the platform's narrow encoding.
int programMain(int argc, char** argv);
