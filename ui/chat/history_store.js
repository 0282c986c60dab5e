// History's side of the host's store: keeping a chat message, reading a chat back, and the notice
// the store leaves when it had to set a damaged file aside.
import { errorText } from '../dom.js';
import { invoke } from '../host.js';
import { toast } from '../shell.js';

// { chatId, folder, websiteId?, role, text }. The chat goes on whatever happens to the write; a
// failed one is only told.
export function storeChatMessage(message) {
  return invoke('store_chat_message', message).then(
    () => {},
    (err) => toast(errorText(err), true),
  );
}

// The chat's stored messages as the conversation shows them ({ text, kind }, oldest first); none
// when the store cannot give them, which is told.
export async function readStoredChat(chatId) {
  try {
    const chat = await invoke('get_chat', { chatId });
    return chat.messages.map(({ role, text }) => ({ text, kind: role === 'user' ? 'user' : 'assistant' }));
  } catch (err) {
    toast(errorText(err), true);
    return [];
  }
}

// Shown once at start-up, when the store was found damaged and started afresh.
export async function showStoreNotice() {
  let notice = null;
  try {
    notice = await invoke('take_store_notice', {});
  } catch (err) {
    console.error('take_store_notice failed:', err);
  }
  if (typeof notice === 'string' && notice !== '') toast(notice, true);
}
