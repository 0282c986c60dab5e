// Whether the service can be reached, as the page shows it: the status line above every screen
// (`service-status`, with Retry) and the retries that run by themselves while the service cannot
// be reached: after 5, 10, 20 … up to 300 s while the window is shown, and at once when the host
// reports a change of network. Reaching the service again hides the line and reloads the screens.
import { localDay, shownTime } from './chat/history_text.js';
import { byId } from './dom.js';
import { bridge } from './host.js';
import { setStatus } from './shell.js';

// How the host's error texts begin when the request never reached the service.
const UNREACHABLE_PREFIXES = ['error sending request for url (', 'request timed out for url ('];
const FIRST_RETRY_MS = 5000;
const LAST_RETRY_MS = 300000;

export const CHECK_CONNECTION = "Can't reach Varno. Check your connection.";

export function isUnreachable(error) {
  const text = String(error);
  return UNREACHABLE_PREFIXES.some((prefix) => text.startsWith(prefix));
}

// A time of loading as the status line gives it: HH:MM when it was today, else date and time.
export function loadedAtText(ms, now = Date.now()) {
  if (localDay(ms) !== localDay(now)) return shownTime(ms);
  const date = new Date(ms);
  return [date.getHours(), date.getMinutes()].map((n) => String(n).padStart(2, '0')).join(':');
}

// The status line while the service cannot be reached; `seenAt` is when what is shown was loaded.
export function unreachableText(seenAt, now = Date.now()) {
  if (seenAt === null || seenAt === undefined) return CHECK_CONNECTION;
  return `Can't reach Varno. Showing what was loaded at ${loadedAtText(seenAt, now)}.`;
}

// The wait before retry number `attempt` (0 first): doubling from 5 s, never past 300 s.
export function retryDelayMs(attempt) {
  return Math.min(FIRST_RETRY_MS * 2 ** attempt, LAST_RETRY_MS);
}

/**
 * reload(): loads the screens again (the website list, and through it the shown screen); what
 * it loads reports back here. One per page, made by main.js.
 */
export class ServiceStatus {
  constructor({ reload }) {
    this.reload = reload;
    this.state = 'answered'; // or 'unreachable', 'refused'
    this.seenAt = null; // the oldest load time of what is shown while unreachable
    this.attempt = 0;
    this.timer = null;
    this.due = false; // a retry came due while the window was hidden
    this.retrying = false;
  }

  // Retries when the window is shown again or the host reports a network change.
  listen() {
    document.addEventListener('visibilitychange', () => {
      if (this.due && document.visibilityState === 'visible') this.retry();
    });
    bridge()
      .listen('network-changed', () => {
        if (this.state === 'unreachable') this.retry();
      })
      .catch((err) => console.warn('network-changed listener failed:', err));
  }

  // What a listing of the websites found (`onListed` of website.js).
  listed({ state, seenAt, error }) {
    if (state === 'unreachable') this.unreachable(seenAt);
    else if (state === 'refused') this.refused(error);
    else this.answered();
  }

  // A request did not reach the service; what it shows (if anything) was loaded at `seenAt`.
  unreachable(seenAt = null) {
    this.state = 'unreachable';
    if (seenAt !== null) this.seenAt = this.seenAt === null ? seenAt : Math.min(this.seenAt, seenAt);
    this.show(unreachableText(this.seenAt));
    this.schedule();
  }

  // The service answered with an error where the page needed an answer (the website list).
  refused(text) {
    this.state = 'refused';
    this.cancel();
    this.show(text);
  }

  // The service answered. After an outage the screens load again, unless a retry is doing it.
  answered() {
    if (this.state === 'answered') return;
    this.state = 'answered';
    this.seenAt = null;
    this.attempt = 0;
    this.cancel();
    byId('service-status').classList.add('hidden');
    if (!this.retrying) this.reload();
  }

  // The status line's Retry, a due retry, a network change.
  async retry() {
    if (this.retrying) return;
    this.cancel();
    this.retrying = true;
    try {
      await this.reload();
    } finally {
      this.retrying = false;
    }
    if (this.state === 'unreachable') {
      this.attempt++;
      this.schedule();
    }
  }

  schedule() {
    if (this.timer !== null || this.retrying) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (document.visibilityState === 'visible') this.retry();
      else this.due = true;
    }, retryDelayMs(this.attempt));
  }

  cancel() {
    clearTimeout(this.timer);
    this.timer = null;
    this.due = false;
  }

  show(text) {
    setStatus(byId('service-status-text'), text, this.state === 'refused');
    byId('service-status').classList.remove('hidden');
  }
}

// The last answer of `command` the host kept, { answer, seenAt }, or null (also when the store
// cannot be read: there is then nothing to show).
export async function lastSeen(invoke, command, websiteId) {
  try {
    return (await invoke('get_last_seen', websiteId === undefined ? { command } : { command, websiteId })) ?? null;
  } catch (_) {
    return null;
  }
}
