// The messages of the chat shown and which of them the message list holds: only the last turns,
// so that a chat of any length costs the page what a short one does. Earlier turns come back a
// batch at a time, when asked for: from the store, for a chat kept there (the page then forgets
// them once they leave the list), else from page memory. A turn starts at a message of the user
// (or at the first message, for replies before any).

export const SHOWN_TURNS = 200;

// The index of the first message of the last `turns` turns before message `end`.
export function turnsStart(messages, end, turns) {
  let started = 0;
  for (let i = end - 1; i > 0; i--) {
    if (messages[i]?.kind === 'user' && ++started === turns) return i;
  }
  return 0;
}

export class Conversation {
  messages = []; // { text, kind }, oldest first; null for one left to the store
  shownFrom = 0; // the first message the list holds; it holds every one after it

  // `stored`, for a chat the store keeps, answers the chat's messages as stored ({ text, kind },
  // oldest first), the page's messages being the same in the same order.
  constructor(stored = null) {
    this.stored = stored;
  }

  // Keeps `items` at the end and drops the turns that no longer fit. Answers how many messages
  // the list held before now leave it (its oldest), and the first of the messages it now shows
  // that it did not hold: from there to the end.
  add(items) {
    const before = this.messages.length;
    const heldFrom = this.shownFrom;
    for (const item of items) this.messages.push(item);
    this.shownFrom = Math.max(heldFrom, turnsStart(this.messages, this.messages.length, SHOWN_TURNS));
    if (this.stored) this.messages.fill(null, heldFrom, this.shownFrom);
    return { dropped: Math.max(0, Math.min(this.shownFrom, before) - heldFrom), from: Math.max(before, this.shownFrom) };
  }

  // Before showEarlier, for a chat kept in the store: reads back the turns it is to show.
  // Answers whether they are in place (false when the store could not give them).
  async restoreEarlier() {
    if (!this.stored || this.shownFrom === 0) return true;
    const stored = await this.stored();
    const to = this.shownFrom;
    const from = turnsStart(stored, to, SHOWN_TURNS);
    if (stored.length < to) return false;
    for (let i = from; i < to; i++) this.messages[i] = stored[i];
    return true;
  }

  // Shows up to SHOWN_TURNS more turns before the first one shown: answers their messages' range.
  showEarlier() {
    const to = this.shownFrom;
    this.shownFrom = turnsStart(this.messages, to, SHOWN_TURNS);
    return { from: this.shownFrom, to };
  }

  hasEarlier() {
    return this.shownFrom > 0;
  }
}
