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
const unsigned char* iconData = nullptr;
std::size_t iconSize = 0;

// Room beside the caption for what a window manager puts in a title bar: an icon, three buttons, margins.
constexpr int titleBarExtras = 160;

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
} // namespace

void setPromptIcon(const unsigned char* png, std::size_t size)
{
    iconData = png;
    iconSize = size;
}

int askDisplayMode()
{
    // GTK would switch the whole process to the user's locale; the intro relies on the classic one.
    gtk_disable_setlocale();
    // The intro's own window is X11 only: a prompt on a Wayland display would be followed by a window that
    // cannot open. Without an X display the run ends here, with one line.
    gdk_set_allowed_backends("x11");
    // No accessibility bus on a bare desktop is not worth a warning; the browser the intro may start later
    // gets the environment the user gave.
    const bool userChoseAtBridge = std::getenv("NO_AT_BRIDGE") != nullptr;
    if (!userChoseAtBridge)
        setenv("NO_AT_BRIDGE", "1", 0);
    const bool initialised = gtk_init_check(nullptr, nullptr);
    if (!initialised)
    {
        if (!userChoseAtBridge)
            unsetenv("NO_AT_BRIDGE");
        return prompt::unavailable;
    }

    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", texts::promptText);
    gtk_window_set_title(GTK_WINDOW(dialog), texts::promptCaption);
    setIcon(dialog);
    fitCaption(dialog);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Fullscreen", prompt::fullscreen, "_Window", prompt::window, "_Exit",
                           prompt::exit, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), prompt::fullscreen);

    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    flushDialog(dialog);
    if (!userChoseAtBridge)
        unsetenv("NO_AT_BRIDGE");
    return resultCode(response);
}
