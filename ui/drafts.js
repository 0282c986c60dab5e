// Text the user is writing, kept in the host's store under a key: each key's latest text is
// written once typing pauses, or at once by flush() (before the page goes away, or before the
// text changes owner). A failed write is said once in a toast, until a write succeeds again, and
// never stands in the way of typing.

export const DRAFT_SAVE_DELAY_MS = 400;

/** deps: invoke, toast, errorText. */
export function createDraftStore(deps, delayMs = DRAFT_SAVE_DELAY_MS) {
  const pending = new Map(); // key -> text not written yet
  let timer = null;
  let failing = false;

  async function write(key, text) {
    try {
      await deps.invoke('save_draft', { key, text });
      failing = false;
    } catch (err) {
      if (!failing) deps.toast(deps.errorText(err), true);
      failing = true;
    }
  }

  function flush() {
    clearTimeout(timer);
    timer = null;
    const writes = [...pending].map(([key, text]) => write(key, text));
    pending.clear();
    return Promise.all(writes);
  }

  return {
    // An empty text removes the key's draft.
    set(key, text) {
      pending.set(key, text);
      clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
    // The key's text, or null when none is kept (or the store cannot be read).
    async get(key) {
      if (pending.has(key)) return pending.get(key) === '' ? null : pending.get(key);
      try {
        const text = await deps.invoke('get_draft', { key });
        return typeof text === 'string' ? text : null;
      } catch (_) {
        return null;
      }
    },
    // The keys that start with `prefix` and hold a draft.
    async keys(prefix) {
      let stored = [];
      try {
        const answer = await deps.invoke('list_drafts', { prefix });
        if (Array.isArray(answer)) stored = answer.filter((key) => typeof key === 'string');
      } catch (_) {
        // Drafts not listed are still found when their article opens.
      }
      const keys = new Set(stored);
      for (const [key, text] of pending) {
        if (!key.startsWith(prefix)) continue;
        if (text === '') keys.delete(key);
        else keys.add(key);
      }
      return [...keys];
    },
  };
}
