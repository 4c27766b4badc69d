// How a failure is shown on POSIX desktops: stderr is where a launcher or a terminal shows it already.
#if defined(_WIN32)
#error "ReportPosix.cpp is for POSIX desktops; Windows builds ReportWin32.cpp"
#endif

namespace platform
{
void showFailure(const char*, const char*)
{
}
} // namespace platform
