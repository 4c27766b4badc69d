// The display-mode prompt as a GTK 3 modal message dialog.
#if defined(_WIN32)
#error "PromptGtk.cpp is for X11 desktops; Windows builds PromptWin32.cpp"
#endif

#include "platform/Prompt.hpp"
#include "texts/Texts.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace
{
int resultCode(int response)
{
    // Escape and the close box answer GTK_RESPONSE_DELETE_EVENT: treat them as "Exit".
    if (response == prompt::fullscreen || response == prompt::window)
        return response;
    return prompt::exit;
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
} // namespace

int askDisplayMode()
{
    // GTK would switch the whole process to the user's locale; the intro relies on the classic one.
    gtk_disable_setlocale();
    // No accessibility bus on a bare desktop is not worth a warning.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr))
        return prompt::unavailable;

    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", texts::promptText);
    gtk_window_set_title(GTK_WINDOW(dialog), texts::promptCaption);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Fullscreen", prompt::fullscreen, "_Window", prompt::window, "_Exit",
                           prompt::exit, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), prompt::fullscreen);

    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    flushDialog(dialog);
    return resultCode(response);
}
