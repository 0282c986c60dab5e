// The chat screen's elements: the folder choice, the start-up panel and its status line, the
// conversation with its bubbles and typing indicator, and the welcome block.
import { byId, element, textOf } from '../dom.js';
import { renderMarkdown } from '../markdown.js';
import { setStatus } from '../shell.js';
import { Conversation } from './conversation.js';
import { foldedStart, longReplySize, showWholeText } from './long_reply.js';
import { chunkReply } from './reply_chunks.js';

const LOGO_SRC = './assets/small_logo.webp';
const WELCOME_TEXT = 'Claude Code with Varno MCP tools, skills, and conversation memory.';
const SVG_NS = 'http://www.w3.org/2000/svg';
const EARLIER_TEXT = 'Show earlier messages';

const conversations = new WeakMap(); // message list -> the Conversation it shows
// A reply awaited this long says how long it has been.
const WAIT_SHOWN_AFTER_MS = 10000;
const WAIT_TICK_MS = 1000;

export function lastPathSegment(path) {
  return textOf(path).split('/').pop();
}

function folderIcon() {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '14');
  svg.setAttribute('height', '14');
  svg.setAttribute('fill', 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '1.8');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', 'M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z');
  svg.append(path);
  return svg;
}

// One button per recent folder; an empty list leaves the buttons already shown.
export function showRecentDirs(dirs, onPick) {
  if (dirs.length === 0) return;
  byId('dir-recent-list').replaceChildren(
    ...dirs.map((dir) => {
      const button = element('button', 'dir-item');
      button.title = dir;
      button.append(folderIcon(), element('span', 'dir-item-name', lastPathSegment(dir) || dir));
      button.addEventListener('click', () => onPick(dir));
      return button;
    }),
  );
}

export function showChatPanel(id) {
  for (const panel of ['chat-dir-picker', 'chat-loading', 'chat-ui']) {
    byId(panel).classList.toggle('hidden', panel !== id);
  }
}

// An error ends the start: the panel then keeps the text and offers "New chat" instead of a spinner.
export function setChatStatus(text, isError) {
  setStatus(byId('chat-loading-status'), text, isError);
  const panel = byId('chat-loading');
  panel.classList.toggle('failed', Boolean(isError));
  panel.classList.remove('companion-missing');
}

// The failed start lacked the Varno CLI: the panel offers its install help and a re-check.
export function showCompanionMissing() {
  byId('chat-loading').classList.add('companion-missing');
}

// The conversation's socket closed after it had opened.
export function showChatEnded(ended) {
  byId('chat-ended').classList.toggle('hidden', !ended);
}

export function setSendDisabled(disabled) {
  byId('btn-send').disabled = disabled;
}

export function clearConversation() {
  const list = byId('chat-messages');
  list.replaceChildren();
  conversations.delete(list);
  showChatEnded(false);
}

// The conversation about to be shown is kept in the store: `stored` answers its messages.
function keepInStore(stored) {
  if (stored) conversations.set(byId('chat-messages'), new Conversation(stored));
}

// A new chat: centred, labelled with its folder, ready for typing. `stored` (optional) reads the
// chat back from the store.
export function showCreatedChat(dir, stored = null) {
  keepInStore(stored);
  showChatEnded(false);
  showChatPanel('chat-ui');
  byId('chat-ui').classList.add('centered');
  byId('chat-dir-label').textContent = dir ? lastPathSegment(dir) : '';
  byId('chat-input').focus();
}

// A chat joined again: its history, out of centred mode once there is any.
export function showJoinedChat(messages, stored = null) {
  keepInStore(stored);
  showChatEnded(false);
  showMessages(
    messages.map((message) => {
      const item = message && typeof message === 'object' ? message : {};
      return { text: item.text, kind: item.type === 'user' ? 'user' : 'assistant' };
    }),
  );
  showChatPanel('chat-ui');
  if (messages.length > 0) byId('chat-ui').classList.remove('centered');
}

function senderLine(className) {
  const line = element('div', className);
  const logo = element('img', 'sender-logo');
  logo.src = LOGO_SRC;
  logo.alt = '';
  line.append(logo, element('span', 'sender-name', 'Varno'));
  return line;
}

// The typing indicator's text after `ms` of waiting: nothing before 10 s, then "Working… m:ss".
export function waitingText(ms) {
  if (ms < WAIT_SHOWN_AFTER_MS) return '';
  const seconds = Math.floor(ms / 1000);
  return 'Working… ' + Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
}

export function typingIndicator() {
  const indicator = element('div', 'typing-indicator');
  const dots = element('div', 'typing-bubbles');
  for (let i = 0; i < 3; i++) dots.append(element('span', 'typing-dot'));
  const sender = senderLine('typing-sender');
  // The conversation log reads this one line instead of the picture.
  sender.setAttribute('aria-hidden', 'true');
  dots.setAttribute('aria-hidden', 'true');
  const row = element('div', 'typing-row');
  row.append(dots, waitClock());
  indicator.append(sender, row, element('span', 'visually-hidden', 'Varno is writing a reply'));
  return indicator;
}

// The wait's text, counted from the clock (timers slow down in a hidden window) until the
// indicator has left the page.
function waitClock() {
  const elapsed = element('span', 'typing-elapsed');
  const started = Date.now();
  const timer = setInterval(() => {
    if (elapsed.isConnected) elapsed.textContent = waitingText(Date.now() - started);
    else clearInterval(timer);
  }, WAIT_TICK_MS);
  return elapsed;
}

export function removeTypingIndicators() {
  for (const indicator of document.querySelectorAll('.typing-indicator')) indicator.remove();
}

// A long reply shows its start and a button that shows the rest.
function replyContent(text) {
  const content = element('div', 'md-content');
  const size = longReplySize(textOf(text));
  if (size === null) {
    content.innerHTML = renderMarkdown(text);
    return [content];
  }
  content.innerHTML = renderMarkdown(foldedStart(text));
  const unfold = element('button', 'btn btn-sm show-whole-reply', showWholeText(size));
  unfold.addEventListener('click', () => {
    content.innerHTML = renderMarkdown(text);
    chunkReply(content);
    unfold.remove();
  });
  return [content, unfold];
}

// One message as the conversation shows it: the user's text as typed, a reply rendered.
export function chatBubble({ text, kind }) {
  const bubble = element('div', 'message ' + (kind === 'user' ? 'user' : 'claude'));
  bubble.addEventListener('animationend', (event) => {
    if (event.target === bubble) bubble.setAttribute('data-arrived', '');
  });
  if (kind === 'assistant') bubble.append(senderLine('sender'), ...replyContent(text));
  else bubble.textContent = textOf(text);
  return bubble;
}

// The list's children: the "Show earlier messages" button while earlier turns are folded, the
// folder's earlier stored chat when one is shown, the bubbles of the turns shown, and the typing
// indicator while a reply is awaited.
function hasEarlierButton(list) {
  return list.children[0]?.classList.contains('show-earlier') === true;
}

function firstBubbleIndex(list) {
  const first = hasEarlierButton(list) ? 1 : 0;
  return list.children[first]?.classList.contains('earlier-chat') ? first + 1 : first;
}

function showEarlierButton(list) {
  const button = element('button', 'btn btn-sm btn-ghost show-earlier', EARLIER_TEXT);
  // Disabled while the turns are read, so that a second press does not show turns not yet read.
  button.addEventListener('click', async () => {
    button.disabled = true;
    await showEarlier(list);
    button.disabled = false;
  });
  return button;
}

// Brings back the turns before the first one shown, the view staying on the messages it showed.
async function showEarlier(list) {
  const conversation = conversations.get(list);
  if (!conversation || !(await conversation.restoreEarlier())) return;
  // The list may have been cleared for another chat while the store answered.
  if (conversations.get(list) !== conversation) return;
  const { from, to } = conversation.showEarlier();
  const fromBottom = list.scrollHeight - list.scrollTop;
  const first = list.children[firstBubbleIndex(list)];
  for (let i = from; i < to; i++) list.insertBefore(chatBubble(conversation.messages[i]), first);
  if (!conversation.hasEarlier()) list.children[0].remove();
  list.scrollTop = list.scrollHeight - fromBottom;
}

// Adds messages at the end of the conversation, the list keeping only its last turns, and
// scrolls to them.
function showMessages(items) {
  const list = byId('chat-messages');
  if (!conversations.has(list)) conversations.set(list, new Conversation());
  const conversation = conversations.get(list);
  const { dropped, from } = conversation.add(items);
  const first = firstBubbleIndex(list);
  for (let i = 0; i < dropped; i++) list.children[first].remove();
  if (conversation.hasEarlier() && !hasEarlierButton(list)) list.insertBefore(showEarlierButton(list), list.children[0]);
  for (let i = from; i < conversation.messages.length; i++) list.append(chatBubble(conversation.messages[i]));
  list.scrollTop = list.scrollHeight;
}

// The folder's last stored chat, read-only above the new one: stored messages
// ({role: "user"|"assistant", text}) under their own heading.
export function showEarlierChat(messages) {
  if (messages.length === 0) return;
  const earlier = element('section', 'earlier-chat');
  earlier.setAttribute('aria-label', 'Earlier in this folder');
  earlier.append(element('h2', 'earlier-chat-heading', 'Earlier in this folder'));
  for (const message of messages) {
    const item = message && typeof message === 'object' ? message : {};
    earlier.append(chatBubble({ text: item.text, kind: item.role === 'user' ? 'user' : 'assistant' }));
  }
  const list = byId('chat-messages');
  list.insertBefore(earlier, list.children[hasEarlierButton(list) ? 1 : 0] ?? null);
  byId('chat-ui').classList.remove('centered');
  list.scrollTop = list.scrollHeight;
}

// Answers the bubble shown.
export function appendChatBubble(text, kind) {
  showMessages([{ text, kind }]);
  return byId('chat-messages').lastElementChild;
}

// The user's message and the typing indicator under it.
export function showSentMessage(text) {
  appendChatBubble(text, 'user');
  const list = byId('chat-messages');
  list.append(typingIndicator());
  list.scrollTop = list.scrollHeight;
}

// Fades the welcome out and moves the conversation from the centre to its place. `isCurrent`
// tells whether the chat that started the move is still the one shown.
export function transitionToChat(isCurrent) {
  const ui = byId('chat-ui');
  if (!ui.classList.contains('centered')) return;
  const welcome = byId('chat-welcome');
  if (welcome) {
    welcome.classList.add('hiding');
    setTimeout(() => welcome.remove(), 200);
  }
  setTimeout(() => {
    if (!isCurrent()) return;
    const list = byId('chat-messages');
    ui.classList.remove('centered');
    list.classList.add('entering');
    setTimeout(() => list.classList.remove('entering'), 400);
  }, 200);
}

function welcomeBlock() {
  const welcome = element('div', 'chat-welcome');
  welcome.id = 'chat-welcome';
  const logo = element('img', 'chat-welcome-logo');
  logo.src = LOGO_SRC;
  logo.alt = '';
  welcome.append(logo, element('h2', '', 'Varno Chat'), element('p', '', WELCOME_TEXT));
  return welcome;
}

// The screen as before the first chat: no messages, the welcome back, the folder choice shown.
export function showFolderChoice() {
  clearConversation();
  const welcome = byId('chat-welcome');
  // A welcome still fading out from the last send is replaced as well.
  if (!welcome || welcome.classList.contains('hiding')) {
    if (welcome) welcome.remove();
    const actions = byId('quick-actions');
    actions.parentNode.insertBefore(welcomeBlock(), actions);
  }
  byId('chat-ui').classList.add('hidden', 'centered');
  showChatPanel('chat-dir-picker');
}
