// The display-mode prompt as a GTK 3 modal message dialog, shown by a process of its own: the intro's process
// never loads GTK's state (its heap, fonts and theme), and it prepares the show while the viewer reads the box.
#if defined(_WIN32)
#error "PromptGtk.cpp is for X11 desktops; Windows builds PromptWin32.cpp"
#endif

#include "platform/Prompt.hpp"
#include "platform/Report.hpp"
#include "texts/Texts.hpp"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace
{
const unsigned char* iconData = nullptr;
std::size_t iconSize = 0;

// Room beside the caption for what a window manager puts in a title bar: an icon, three buttons, margins.
constexpr int titleBarExtras = 160;

// What the prompt's process tells the intro's, one byte each: the box is up (or cannot be), then the answer.
constexpr char shownByte = 'S';
constexpr char unavailableByte = 'U';
constexpr char fullscreenByte = 'F';
constexpr char windowByte = 'W';
constexpr char exitByte = 'E';

// The response ids of the dialog's buttons.
constexpr int fullscreenResponse = 1;
constexpr int windowResponse = 2;
constexpr int exitResponse = 3;

pid_t promptProcess = -1;
int answerPipe = -1;
bool unavailable = false;

char answerByte(int response)
{
    // Escape and the close box answer GTK_RESPONSE_DELETE_EVENT: treat them as "Exit".
    if (response == fullscreenResponse)
        return fullscreenByte;
    if (response == windowResponse)
        return windowByte;
    return exitByte;
}
// The intro window must not open while the dialog is still on the screen.
void flushDialog(GtkWidget* dialog)
{
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_flush(display);
    if (GDK_IS_X11_DISPLAY(display))
        XSync(gdk_x11_display_get_xdisplay(display), False);
}

// A message dialog is only as wide as its buttons, and the window manager shortens a longer caption.
void fitCaption(GtkWidget* dialog)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(dialog, texts::promptCaption);
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_layout_set_attributes(layout, bold);
    pango_attr_list_unref(bold);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    gtk_window_set_default_size(GTK_WINDOW(dialog), width + titleBarExtras, -1);
}

void setIcon(GtkWidget* dialog)
{
    if (iconData == nullptr)
        return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written = gdk_pixbuf_loader_write(loader, iconData, iconSize, nullptr);
    const bool decoded = gdk_pixbuf_loader_close(loader, nullptr) && written;
    GdkPixbuf* picture = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture != nullptr)
    {
        // The sizes title bars and task lists ask for; one large picture can exceed what X takes in a property.
        GList* icons = nullptr;
        for (int size : {16, 32, 48, 64, 128})
            icons = g_list_append(icons, gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_BILINEAR));
        gtk_window_set_icon_list(GTK_WINDOW(dialog), icons);
        g_list_free_full(icons, g_object_unref);
    }
    g_object_unref(loader);
}

// A button activated from the keyboard (Enter, its mnemonic, Space) is shown pressed for a quarter of a second
// before it reports its click: answer at once instead, as a click does.
void answerAtOnce(GtkWidget* button, gpointer response)
{
    gtk_dialog_response(GTK_DIALOG(gtk_widget_get_toplevel(button)), GPOINTER_TO_INT(response));
}

void addButton(GtkWidget* dialog, const char* label, int response)
{
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), label, response);
    g_signal_connect(button, "activate", G_CALLBACK(answerAtOnce), GINT_TO_POINTER(response));
}

void tell(int pipe, char byte)
{
    while (write(pipe, &byte, 1) < 0 && errno == EINTR)
    {
    }
}

// The prompt's own process: the box, its answer told through the pipe.
[[noreturn]] void runPrompt(int pipe, pid_t intro)
{
#if defined(__linux__)
    // A box left on the screen by an intro that is gone would answer nobody. SIGKILL, since a SIGTERM the intro
    // was started with ignored or blocked stays so in this process; the X server takes the box with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != intro)
        _exit(0);
#else
    static_cast<void>(intro);
#endif
    // GTK would switch the whole process to the user's locale; the intro relies on the classic one.
    gtk_disable_setlocale();
    // The intro's own window is X11 only: a prompt on a Wayland display would be followed by a window that
    // cannot open. Without an X display the run ends here, with one line.
    gdk_set_allowed_backends("x11");
    // No accessibility bus on a bare desktop is not worth a warning; this process's environment is its own.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr))
    {
        tell(pipe, unavailableByte);
        _exit(0);
    }
    tell(pipe, shownByte);

    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", texts::promptText);
    gtk_window_set_title(GTK_WINDOW(dialog), texts::promptCaption);
    setIcon(dialog);
    fitCaption(dialog);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    addButton(dialog, "_Fullscreen", fullscreenResponse);
    addButton(dialog, "_Window", windowResponse);
    addButton(dialog, "_Exit", exitResponse);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), fullscreenResponse);

    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    flushDialog(dialog);
    tell(pipe, answerByte(response));
    // GTK's state goes with the process, unfreed: nothing of it is the intro's.
    _exit(0);
}

char readByte(int pipe)
{
    char byte = 0;
    ssize_t got;
    while ((got = read(pipe, &byte, 1)) < 0 && errno == EINTR)
    {
    }
    return got == 1 ? byte : 0;
}

void reapPrompt()
{
    close(answerPipe);
    answerPipe = -1;
    while (waitpid(promptProcess, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    promptProcess = -1;
}
} // namespace

void setPromptIcon(const unsigned char* png, std::size_t size)
{
    iconData = png;
    iconSize = size;
}

bool openDisplayModePrompt()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        platform::logProblem("cannot start the prompt: %s", std::strerror(errno));
        unavailable = true;
        return false;
    }
    const pid_t intro = getpid();
    promptProcess = fork();
    if (promptProcess == 0)
    {
        close(ends[0]);
        runPrompt(ends[1], intro);
    }
    close(ends[1]);
    answerPipe = ends[0];
    if (promptProcess < 0)
    {
        platform::logProblem("cannot start the prompt: %s", std::strerror(errno));
        close(answerPipe);
        answerPipe = -1;
        unavailable = true;
        return false;
    }
    if (readByte(answerPipe) == shownByte)
        return true;
    unavailable = true;
    reapPrompt();
    return false;
}

DisplayMode askDisplayMode()
{
    // Opened here when the caller had nothing to prepare meanwhile.
    if (answerPipe < 0 && !unavailable)
        openDisplayModePrompt();
    if (answerPipe < 0)
        return DisplayMode::Unavailable;
    const char answer = readByte(answerPipe);
    // Only once the prompt's process has ended (its box gone, its display connection closed) may the window open.
    reapPrompt();
    switch (answer)
    {
    case fullscreenByte: return DisplayMode::Fullscreen;
    case windowByte: return DisplayMode::Window;
    case exitByte: return DisplayMode::Exit;
    default: return DisplayMode::Unanswered; // the box was up, and its process ended without telling
    }
}
