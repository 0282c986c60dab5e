/*
 * Trims WebKit's context menu each time it is about to open. The signal handler lists the entries'
 * stock actions, a function free of menu objects decides which positions stay, and the handler
 * removes the rest. Both sides rely on the same index order.
 */
#include "host/shell/gtk/context_menu.hpp"

#include <algorithm>
#include <array>

namespace varno::gtk {

namespace {

constexpr std::array kKeptActions = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
};

bool is_kept(WebKitContextMenuAction action) {
  return std::ranges::find(kKeptActions, action) != kKeptActions.end();
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult*, gpointer) {
  GList* items = webkit_context_menu_get_items(menu);
  // Collected first, because removing entries while walking the menu's own list would change it
  // underfoot.
  std::vector<WebKitContextMenuItem*> entries;
  std::vector<WebKitContextMenuAction> actions;
  for (GList* item = items; item; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    entries.push_back(entry);
    actions.push_back(webkit_context_menu_item_get_stock_action(entry));
  }
  std::vector<bool> kept = kept_context_menu_entries(actions);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!kept[i]) webkit_context_menu_remove(menu, entries[i]);
  // TRUE: the event is handled and no menu is shown.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

std::vector<bool> kept_context_menu_entries(std::span<const WebKitContextMenuAction> actions) {
  std::vector<bool> kept(actions.size(), false);
  // One past the last index, so it can stand for "no separator waiting".
  const std::size_t none = actions.size();
  bool any_kept = false;
  std::size_t separator = none;  // the first one after the last kept entry
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) {
      // Separators ahead of the first kept entry are skipped, and of several in a row just the
      // first is remembered.
      if (any_kept && separator == none) separator = i;
    } else if (is_kept(actions[i])) {
      // A waiting separator is confirmed only once another kept entry follows, so none is left at
      // the end. For Reload, separator, Copy, separator, Reload, separator, Select All the kept
      // positions are 2, 3 and 6.
      if (separator != none) kept[separator] = true;
      separator = none;
      kept[i] = true;
      any_kept = true;
    }
  }
  return kept;
}

std::unique_ptr<SignalConnection> install_context_menu_filter(WebKitWebView* view) {
  return std::make_unique<SignalConnection>(view, "context-menu", G_CALLBACK(on_context_menu),
                                            nullptr);
}

}  // namespace varno::gtk
