// How a failure is shown in a browser beyond stderr (the console): not here. The browser's program tells the
// page a show's failure through the page's contract, with the line platform::takeFailure() keeps for it.
#if !defined(__EMSCRIPTEN__)
#error "ReportWeb.cpp is for the browser; desktops show failures their own way"
#endif

namespace platform
{
void showFailure(const char*, const char*)
{
}
} // namespace platform
