// The composer's text kept per chat folder (the store's key `composer:<folder>`), and the bar
// that gives back text a prefill (a deep link, "Write article", a quick action) replaced.
import { setInputText } from './composer.js';
import { byId } from './dom.js';
import { latestOnly } from './latest_only.js';

const draftKey = (folder) => 'composer:' + folder;

export class ComposerDraft {
  folder = null; // the chat folder the input's text belongs to
  replaced = null; // the text the last prefill replaced, offered back until sent or dismissed
  reads = latestOnly(); // the reads of a folder's kept text: one for a folder left since is dropped

  /** drafts: the store of drafts (drafts.js). */
  constructor(drafts) {
    this.drafts = drafts;
  }

  // The input changed by typing.
  typed(text) {
    if (this.folder !== null) this.drafts.set(draftKey(this.folder), text);
  }

  // The chat moves to `folder`: the text typed for the one before is written, and the input gets
  // the text kept for this one, unless the user typed while it was read.
  async enterFolder(folder) {
    if (folder === this.folder) return;
    const input = byId('chat-input');
    const left = this.folder;
    if (left !== null) {
      this.drafts.set(draftKey(left), input.value);
      this.drafts.flush();
    }
    this.folder = folder;
    const stale = this.reads.begin();
    this.offerRestore(null);
    const before = input.value;
    const kept = await this.drafts.get(draftKey(folder));
    if (stale() || input.value !== before) return;
    if (kept !== null) setInputText(kept);
    else if (left !== null) setInputText('');
  }

  // The input was set to `text` for the user; what it held is offered back.
  prefilled(previous, text) {
    if (previous.trim() !== '' && previous !== text) this.offerRestore(previous);
    this.typed(text);
  }

  // The message went out: nothing to keep, nothing to give back.
  sent() {
    this.offerRestore(null);
    this.typed('');
  }

  // Puts the replaced text back in the input.
  restore() {
    const text = this.replaced;
    if (text === null) return;
    this.offerRestore(null);
    setInputText(text);
    this.typed(text);
  }

  dismiss() {
    this.offerRestore(null);
  }

  offerRestore(text) {
    this.replaced = text;
    byId('draft-restore').classList.toggle('hidden', text === null);
  }
}
