/*
 * Builds the window's menu bar and lets its texts and direction be changed while it is shown.
 * build_menu() describes each menu as a list of MenuItem, and add_menu() turns it into widgets,
 * binds keys and actions, and records the widgets in impl->menu_items. set_menu_texts() and
 * menu_text() find them there by the same names, so those names are the contract with the callers
 * that pass texts. The map holds plain pointers; the widgets belong to the window's widget tree.
 */
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "platform/window_parts.hpp"

namespace quibra::host::platform {
namespace {

// The strings are only borrowed and are read while add_menu() runs. A key of 0 means no shortcut.
// The action gets the Impl when the item is activated.
struct MenuItem {
  const char* name;  // how the views name it when they pass its text; null for a separator
  const char* label;
  guint key;
  GdkModifierType modifiers;
  std::function<void(Window::Impl*)> action;
};

// Takes the items by value so that their actions can be moved out.
GtkWidget* add_menu(GtkWidget* bar, GtkAccelGroup* accel, Window::Impl* impl, const char* name,
                    const char* title, std::vector<MenuItem> items) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  for (auto& item : items) {
    // Separators get no name in the map, so no text can be set on them.
    if (!item.name) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* widget = gtk_menu_item_new_with_mnemonic(item.label);
    if (item.key)
      gtk_widget_add_accelerator(widget, "activate", accel, item.key, item.modifiers,
                                 GTK_ACCEL_VISIBLE);
    // The action must outlive this call, so it moves to the heap and is tied to the widget, which
    // deletes it when it is finalized.
    auto* action = new std::function<void(Window::Impl*)>(std::move(item.action));
    g_object_set_data_full(G_OBJECT(widget), "quibra-action", action, [](gpointer p) {
      delete static_cast<std::function<void(Window::Impl*)>*>(p);
    });
    // GTK wants a plain function pointer, so the lambda captures nothing: it fetches the action
    // from the widget and gets impl as the signal's data.
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer d) {
                       auto* run = static_cast<std::function<void(Window::Impl*)>*>(
                           g_object_get_data(G_OBJECT(self), "quibra-action"));
                       (*run)(static_cast<Window::Impl*>(d));
                     }),
                     impl);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    // The menu's name goes in front, so equal item names stay apart: "file.closeWindow" and
    // "window.closeWindow" are two entries.
    impl->menu_items[std::string(name) + "." + item.name] = widget;
  }
  GtkWidget* top = gtk_menu_item_new_with_mnemonic(title);
  // The title is stored under the bare menu name, such as "edit", so it can be renamed like an
  // item.
  impl->menu_items[name] = top;
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  return menu;
}

}  // namespace

// impl->window must already exist. The Quit item keeps the owner pointer, so the Window has to
// outlive the menu.
GtkWidget* build_menu(Window::Impl* impl, Window* owner) {
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(impl->window), accel);
  // The window now holds its own reference, which keeps the group valid for the add_menu() calls
  // below.
  g_object_unref(accel);
  GtkWidget* bar = gtk_menu_bar_new();
  const auto ctrl = GDK_CONTROL_MASK;
  // Captures only the pointer; the WebKit command names are string literals and stay valid for the
  // whole run.
  const auto edit = [](const char* command) {
    return
        [command](Window::Impl* i) { webkit_web_view_execute_editing_command(i->view, command); };
  };
  // Destroying the window sets off its "destroy" handler, which ends the event loop. Unlike Quit,
  // this leaves the exit code as it is.
  const auto close = [](Window::Impl* i) { gtk_widget_destroy(i->window); };
  const auto none = static_cast<GdkModifierType>(0);
  // The c_str() pointers come from temporaries that live until this call ends. That is enough, as
  // GTK copies the labels.
  add_menu(bar, accel, impl, "app", ("_" + impl->config().product_name).c_str(),
           {{"about", ("About " + impl->config().product_name).c_str(), 0, none,
             [](Window::Impl* i) {
               gtk_show_about_dialog(GTK_WINDOW(i->window), "program-name",
                                     i->config().product_name.c_str(), "version",
                                     i->config().version.c_str(), "comments",
                                     i->config().description.c_str(), nullptr);
             }},
            {nullptr, nullptr, 0, none, {}},
            {"hide", "_Hide", GDK_KEY_h, ctrl,
             [](Window::Impl* i) { gtk_window_iconify(GTK_WINDOW(i->window)); }},
            {nullptr, nullptr, 0, none, {}},
            {"quit", "_Quit", GDK_KEY_q, ctrl, [owner](Window::Impl*) { owner->quit(0); }}});
  add_menu(bar, accel, impl, "file", "_File",
           {{"closeWindow", "_Close Window", GDK_KEY_w, ctrl, close}});
  add_menu(
      bar, accel, impl, "edit", "_Edit",
      {{"undo", "_Undo", GDK_KEY_z, ctrl, edit(WEBKIT_EDITING_COMMAND_UNDO)},
       {"redo", "_Redo", GDK_KEY_z, static_cast<GdkModifierType>(ctrl | GDK_SHIFT_MASK),
        edit(WEBKIT_EDITING_COMMAND_REDO)},
       {nullptr, nullptr, 0, none, {}},
       {"cut", "Cu_t", GDK_KEY_x, ctrl, edit(WEBKIT_EDITING_COMMAND_CUT)},
       {"copy", "_Copy", GDK_KEY_c, ctrl, edit(WEBKIT_EDITING_COMMAND_COPY)},
       {"paste", "_Paste", GDK_KEY_v, ctrl, edit(WEBKIT_EDITING_COMMAND_PASTE)},
       {"selectAll", "Select _All", GDK_KEY_a, ctrl, edit(WEBKIT_EDITING_COMMAND_SELECT_ALL)}});
  add_menu(bar, accel, impl, "view", "_View",
           {{"fullscreen", "_Fullscreen", GDK_KEY_F11, none, [](Window::Impl* i) {
               GdkWindow* gdk = gtk_widget_get_window(i->window);
               // The state is asked from GDK each time, so it stays right when the window manager
               // changes it. Before the window is realized there is no GdkWindow, and the item
               // asks for fullscreen.
               if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN))
                 gtk_window_unfullscreen(GTK_WINDOW(i->window));
               else
                 gtk_window_fullscreen(GTK_WINDOW(i->window));
             }}});
  // The close item here has no key, since Ctrl+W is already bound to the one in the File menu.
  add_menu(bar, accel, impl, "window", "_Window",
           {{"minimize", "_Minimize", GDK_KEY_m, ctrl,
             [](Window::Impl* i) { gtk_window_iconify(GTK_WINDOW(i->window)); }},
            {"maximize", "Ma_ximize", 0, none,
             [](Window::Impl* i) {
               if (gtk_window_is_maximized(GTK_WINDOW(i->window)))
                 gtk_window_unmaximize(GTK_WINDOW(i->window));
               else
                 gtk_window_maximize(GTK_WINDOW(i->window));
             }},
            {nullptr, nullptr, 0, none, {}},
            {"closeWindow", "_Close Window", 0, none, close}});
  // Has no items, but its title is still registered as "help" and can be translated.
  add_menu(bar, accel, impl, "help", "_Help", {});
  impl->menu_bar = bar;
  return bar;
}

namespace {

// GTK keeps a direction per widget and does not pass it down, so the whole tree is walked. A
// submenu is not among its item's container children and needs a step of its own.
void set_direction(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  if (GTK_IS_MENU_ITEM(widget)) {
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
      set_direction(submenu, direction);
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next)
      set_direction(GTK_WIDGET(child->data), direction);
    // Frees the list only; the widgets in it still belong to the container.
    g_list_free(children);
  }
}

}  // namespace

// Changes just the names it is given: {"edit.copy": "Kopieren"} leaves the other labels alone. If
// texts is not an object, the direction stays as it was too.
void set_menu_texts(Window::Impl* impl, const bridge::Json& texts, bool right_to_left) {
  if (!texts.is_object()) return;
  for (const auto& [name, text] : texts.items()) {
    auto found = impl->menu_items.find(name);
    // A text the host has no item for, or one that is not a text, changes nothing.
    if (found == impl->menu_items.end() || !text.is_string() || text.get<std::string>().empty())
      continue;
    // The catalogs' texts carry no mnemonics: an underscore in them is shown as it is.
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(found->second), FALSE);
    gtk_menu_item_set_label(GTK_MENU_ITEM(found->second), text.get<std::string>().c_str());
  }
  // Applied even when no text matched, so a call with an empty object only switches the direction.
  if (impl->menu_bar)
    set_direction(impl->menu_bar, right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

// Gives null for an unknown name. Until a text has been set, the label still has its mnemonic
// underscore, as in "_Copy".
bridge::Json menu_text(const Window::Impl* impl, const std::string& item) {
  auto found = impl->menu_items.find(item);
  if (found == impl->menu_items.end()) return nullptr;
  const bool rtl = impl->menu_bar && gtk_widget_get_direction(impl->menu_bar) == GTK_TEXT_DIR_RTL;
  return bridge::Json{{"text", gtk_menu_item_get_label(GTK_MENU_ITEM(found->second))},
                      {"rtl", rtl}};
}

}  // namespace quibra::host::platform
