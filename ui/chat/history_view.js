// The History panel's elements: a row of the list of past chats, a line with marked words, and a
// stored chat's transcript. The store's text reaches the page only as text; the replies go
// through the same renderer as live ones.
import { element, textOf } from '../dom.js';
import { folderName, markedPieces, shownTime } from './history_text.js';
import { chatBubble } from './view.js';

// A line whose ranges are <mark> elements, built here, never parsed from the text.
export function markedLine(className, text, ranges) {
  const line = element('span', className);
  for (const piece of markedPieces(textOf(text), ranges)) {
    line.append(piece.marked ? element('mark', '', piece.text) : document.createTextNode(piece.text));
  }
  return line;
}

export function timeElement(className, ms) {
  const time = element('time', className, shownTime(ms));
  if (Number.isFinite(ms)) time.dateTime = new Date(ms).toISOString();
  return time;
}

// One past chat: its folder's name, when it last changed, its first line, and the matching line
// of a search. `onOpen(chat)` runs when it is chosen; `data-chat-id` tells which chat it is.
export function historyRow(chat, onOpen) {
  const row = element('li', 'history-row');
  const item = element('button', 'history-item');
  item.type = 'button';
  item.dataset.chatId = textOf(chat.chatId);
  item.title = textOf(chat.folder);
  const head = element('span', 'history-item-head');
  head.append(
    element('span', 'history-item-folder', folderName(chat.folder) || textOf(chat.folder)),
    timeElement('history-item-date', chat.updatedAt),
  );
  const firstLine = textOf(chat.firstLine);
  const match = chat.match && typeof chat.match === 'object' ? chat.match : null;
  // A match in the first line marks it there rather than showing it twice.
  if (match && textOf(match.text) === firstLine) {
    item.append(head, markedLine('history-item-line', firstLine, match.ranges));
  } else {
    item.append(head, element('span', 'history-item-line' + (firstLine ? '' : ' empty'), firstLine || 'No message'));
    if (match) item.append(markedLine('history-item-match', match.text, match.ranges));
  }
  item.addEventListener('click', () => onOpen(chat));
  row.append(item);
  return row;
}

// A stored chat's messages, oldest first, as the conversation showed them.
export function transcriptBubbles(messages) {
  return (Array.isArray(messages) ? messages : [])
    .filter((message) => message && typeof message === 'object')
    .map((message) => chatBubble({ text: message.text, kind: message.role === 'user' ? 'user' : 'assistant' }));
}
