// Desktop notifications: when a reply or the end of sign-in is worth one, the Settings switch
// that turns reply notifications off (kept in local storage), and the Chat item's unread dot.
import { byId } from './dom.js';
import { bridge, invoke } from './host.js';

const REPLY_NOTIFICATIONS_KEY = 'varno-reply-notifications';
export const BODY_LIMIT = 119;

export function replyNotificationsOn() {
  try {
    return localStorage.getItem(REPLY_NOTIFICATIONS_KEY) !== 'off';
  } catch (_) {
    return true;
  }
}

export function setReplyNotifications(on) {
  try {
    localStorage.setItem(REPLY_NOTIFICATIONS_KEY, on ? 'on' : 'off');
  } catch (_) {
    // Not kept: the switch still holds for this run.
  }
}

// The first non-empty line of `text`, at most BODY_LIMIT characters (code points, so that no
// character is split), with "…" when cut.
export function notificationBody(text) {
  const line = text.split('\n').map((l) => l.trim()).find((l) => l !== '') ?? '';
  const chars = Array.from(line);
  return chars.length > BODY_LIMIT ? chars.slice(0, BODY_LIMIT).join('') + '…' : line;
}

const LINE_ENDS = 'br, p, li, pre, h1, h2, h3, h4, h5, h6, blockquote, tr, div, table, ul, ol, hr';

// The text of rendered content as it reads on screen: every block and line break ends a line,
// and a table's cells are apart.
export function renderedText(node) {
  const copy = node.cloneNode(true);
  for (const cell of copy.querySelectorAll('td, th')) cell.after(' ');
  for (const end of copy.querySelectorAll(LINE_ENDS)) end.after('\n');
  return copy.textContent;
}

function notify(body, action) {
  invoke('notify', { title: 'Varno', body, action }).catch((err) => console.warn('notification not sent:', err));
}

function chatItem() {
  return document.querySelector('.nav-item[data-screen="chat"]');
}

// A reply's bubble is shown. Unless the user is looking at the chat, the Chat item is marked
// while another screen is shown, and the desktop is told if the switch is on.
export function replyArrived(bubble) {
  const chatShown = byId('screen-chat').classList.contains('active');
  if (!chatShown) chatItem().classList.add('unread');
  if ((chatShown && document.hasFocus()) || !replyNotificationsOn()) return;
  notify(notificationBody(renderedText(bubble.querySelector('.md-content'))), 'show-chat');
}

export function chatShown() {
  chatItem().classList.remove('unread');
}

export function signInCompleted() {
  if (!document.hasFocus()) notify('Connected to Varno!', 'show-setup');
}

// An activated notification brought the window forward: a reply's shows the chat, with the
// keyboard in the message input. Sign-in's finds the setup screen as sign-in left it.
// `navigate`: navigation.js.
export function listenForNotificationActions(navigate) {
  bridge()
    .listen('show-screen', ({ payload }) => {
      if (payload !== 'chat' || byId('app').classList.contains('hidden')) return;
      navigate('chat');
      byId('chat-input').focus();
    })
    .catch((err) => console.warn('show-screen listener failed:', err));
}

// The Settings switch, set from what is kept, keeping each change.
export function bindNotificationSwitch() {
  const toggle = byId('setting-reply-notifications');
  toggle.checked = replyNotificationsOn();
  toggle.addEventListener('change', () => setReplyNotifications(toggle.checked));
}
