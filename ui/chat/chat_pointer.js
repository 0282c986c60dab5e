// Which session this page started last: its port, folder and chat id, kept in local storage so
// that a reload or a restart can rejoin it. The chat's content lives in the host's store.

const CHAT_POINTER_KEY = 'varno-chat-session';

export function readChatPointer() {
  try {
    const pointer = JSON.parse(localStorage.getItem(CHAT_POINTER_KEY));
    const valid =
      pointer && Number.isInteger(pointer.port) && typeof pointer.folder === 'string' && typeof pointer.chatId === 'string';
    return valid ? pointer : null;
  } catch (_) {
    return null;
  }
}

export function saveChatPointer(pointer) {
  try {
    localStorage.setItem(CHAT_POINTER_KEY, JSON.stringify(pointer));
  } catch (_) {
    // Only the rejoin after a restart is lost.
  }
}

export function forgetChatPointer() {
  try {
    localStorage.removeItem(CHAT_POINTER_KEY);
  } catch (_) {
    // Nothing was kept.
  }
}
