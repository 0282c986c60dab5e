/*
 * Decides on the view's "decide-policy" signal whether a navigation stays in the view, is dropped,
 * or is dropped and handed to the outside opener.
 */
#include "host/shell/gtk/navigation_policy.hpp"

#include "host/shell/gtk/page_scheme.hpp"

namespace varno::gtk {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  // A response decision is not a navigation decision, so it goes to WebKit's default handling
  // before the cast below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_address(uri)) return FALSE;

  webkit_policy_decision_ignore(decision);
  // A new window on the application's own origin is refused but not opened outside.
  if (uri && !is_app_address(uri) && webkit_navigation_action_is_user_gesture(action))
    (*static_cast<OpenOutside*>(data))(uri);
  return TRUE;
}

}  // namespace

std::unique_ptr<SignalConnection> install_navigation_policy(WebKitWebView* view,
                                                            OpenOutside* open_outside) {
  return std::make_unique<SignalConnection>(view, "decide-policy", G_CALLBACK(on_decide_policy),
                                            open_outside);
}

}  // namespace varno::gtk
