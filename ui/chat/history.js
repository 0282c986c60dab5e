// The History panel of the chat screen: the stored chats, newest first, searched as the user
// types; one of them read in full, continued in its folder, exported as Markdown or deleted.
// Answers to a list or a read that a newer one replaced are dropped.
import { byId, errorText } from '../dom.js';
import { bridge, invoke } from '../host.js';
import { latestOnly } from '../latest_only.js';
import { setStatus, toast } from '../shell.js';
import { exportFileName, folderName, shownTime } from './history_text.js';
import { historyRow, transcriptBubbles } from './history_view.js';

const SEARCH_DELAY_MS = 250;

const countText = (count, query) =>
  (count === 1 ? '1 chat' : `${count} chats`) + (query ? ' found' : '');

// `session` is the page's ChatSession, which "Continue in this folder" starts anew.
export function createHistory(session) {
  let opener = null; // what had the focus before the panel opened
  let searchTimer = null;
  const lists = latestOnly(); // the list requests
  const reads = latestOnly(); // the reads of one chat
  let shown = null; // the listed chat whose transcript is shown, once read

  const panel = () => byId('chat-history');

  function isOpen() {
    return !panel().classList.contains('hidden');
  }

  // Open, and on the screen (the chat screen is the one shown).
  function isShown() {
    return isOpen() && panel().getClientRects().length > 0;
  }

  function showChat(chat) {
    byId('history-view-empty').classList.toggle('hidden', chat !== null);
    byId('history-chat').classList.toggle('hidden', chat === null);
    for (const item of byId('history-list').querySelectorAll('.history-item')) {
      item.classList.toggle('selected', item.dataset.chatId === chat?.chatId);
      if (item.dataset.chatId === chat?.chatId) item.setAttribute('aria-current', 'true');
      else item.removeAttribute('aria-current');
    }
  }

  async function list() {
    const stale = lists.begin();
    const query = byId('history-search').value.trim();
    const status = byId('history-status');
    setStatus(status, 'Loading…');
    let chats;
    try {
      chats = await invoke('list_chats', query ? { query } : {});
    } catch (err) {
      if (!stale()) setStatus(status, 'Could not load History: ' + errorText(err), true);
      return;
    }
    if (stale()) return;
    const rows = (Array.isArray(chats) ? chats : []).filter(
      (chat) => chat && typeof chat === 'object' && typeof chat.chatId === 'string',
    );
    byId('history-list').replaceChildren(...rows.map((chat) => historyRow(chat, read)));
    if (rows.length > 0) setStatus(status, countText(rows.length, query));
    else setStatus(status, query ? `No chat matches “${query}”` : 'No chats in History yet');
    showChat(shown);
  }

  async function read(chat) {
    const stale = reads.begin();
    shown = null;
    byId('history-chat-title').textContent = folderName(chat.folder) || String(chat.folder);
    byId('history-chat-meta').textContent = `${chat.folder} · ${shownTime(chat.startedAt)}`;
    byId('history-transcript').replaceChildren();
    setStatus(byId('history-chat-status'), 'Loading…');
    byId('history-chat-actions').classList.add('hidden');
    showChat(chat);
    let answer;
    try {
      answer = await invoke('get_chat', { chatId: chat.chatId });
    } catch (err) {
      if (!stale()) setStatus(byId('history-chat-status'), errorText(err), true);
      return;
    }
    if (stale()) return;
    shown = chat;
    setStatus(byId('history-chat-status'), '');
    byId('history-chat-actions').classList.remove('hidden');
    byId('history-transcript').replaceChildren(...transcriptBubbles(answer && answer.messages));
    byId('history-chat-title').focus();
  }

  function search() {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(list, SEARCH_DELAY_MS);
  }

  function open() {
    if (isOpen()) return;
    opener = document.activeElement;
    shown = null;
    reads.drop();
    showChat(null);
    panel().classList.remove('hidden');
    panel().parentElement.classList.add('history-open');
    byId('history-search').focus();
    list();
  }

  // `keepFocus`: the caller moves the focus itself.
  function close(keepFocus) {
    if (!isOpen()) return;
    clearTimeout(searchTimer);
    lists.drop();
    reads.drop();
    panel().classList.add('hidden');
    panel().parentElement.classList.remove('history-open');
    if (!keepFocus && opener && opener.isConnected) opener.focus();
    opener = null;
  }

  function continueChat() {
    const chat = shown;
    if (!chat) return;
    close(true);
    session.startNewChat(chat.folder);
  }

  async function exportChat() {
    const chat = shown;
    if (!chat) return;
    let path;
    try {
      path = await bridge().dialog.save({
        title: 'Export as Markdown',
        defaultPath: exportFileName(chat.folder, chat.startedAt),
        filters: [{ name: 'Markdown', extensions: ['md'] }],
      });
    } catch (err) {
      toast('Could not export: ' + errorText(err), true);
      return;
    }
    if (typeof path !== 'string' || path === '') return;
    try {
      await invoke('export_chat', { chatId: chat.chatId, path });
    } catch (err) {
      toast(errorText(err), true);
      return;
    }
    toast('Exported to ' + path);
  }

  function askDelete() {
    if (!shown) return;
    const dialog = byId('history-delete-dialog');
    dialog.returnValue = '';
    dialog.showModal();
  }

  async function deleteShown() {
    const chat = shown;
    if (!chat) return;
    try {
      await invoke('delete_chat', { chatId: chat.chatId });
    } catch (err) {
      toast(errorText(err), true);
      return;
    }
    if (shown === chat) {
      shown = null;
      showChat(null);
    }
    toast('Chat deleted from History');
    byId('history-search').focus();
    await list();
  }

  return {
    bind() {
      byId('history-search').addEventListener('input', search);
      // On the document, so that Escape works wherever the focus is (a click on the panel's
      // text leaves it on the body); a dialog open over the page takes its own Escape.
      document.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape' || !isShown() || document.querySelector('dialog[open]')) return;
        event.preventDefault();
        close();
      });
      const dialog = byId('history-delete-dialog');
      dialog.addEventListener('close', () => {
        if (dialog.returnValue === 'delete') deleteShown();
      });
    },
    open,
    close: () => close(),
    continueChat,
    exportChat,
    askDelete,
  };
}
