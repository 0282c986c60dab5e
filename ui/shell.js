// The frame every screen lives in: the top-level screens (setup, onboarding, the app), the
// content screens behind the sidebar, the loading overlay, dialogs, toasts, announcements for
// assistive technology, status lines and field errors.
import { byId } from './dom.js';

// Content screen name -> what runs each time the sidebar shows it (filled in by main.js).
const shownHooks = new Map();

export function onScreenShown(screen, run) {
  shownHooks.set(screen, run);
}

// What runs on every move between content screens, with the screen's name.
const navigateListeners = [];

export function onNavigate(run) {
  navigateListeners.push(run);
}

export function showScreen(id) {
  for (const screen of document.querySelectorAll('.screen')) {
    screen.style.display = 'none';
    screen.classList.add('hidden');
  }
  const shown = byId(id);
  shown.style.display = 'flex';
  shown.classList.remove('hidden');
}

// `quietly`: without what the screen runs each time it is shown.
export function navigate(screen, { quietly = false } = {}) {
  const target = byId('screen-' + screen);
  // The content area scrolls as one; another screen starts at its top.
  if (!target.classList.contains('active')) document.querySelector('.main-content').scrollTop = 0;
  for (const el of document.querySelectorAll('.content-screen, .nav-item')) el.classList.remove('active');
  target.classList.add('active');
  for (const el of document.querySelectorAll('.nav-item')) el.removeAttribute('aria-current');
  const item = document.querySelector('.nav-item[data-screen="' + screen + '"]');
  if (item) {
    item.classList.add('active');
    item.setAttribute('aria-current', 'page');
  }
  for (const run of navigateListeners) run(screen);
  const shown = shownHooks.get(screen);
  if (shown && !quietly) shown();
}

export function closeDialog(id) {
  byId(id).close();
}

export function showLoading() {
  byId('loading-overlay').classList.remove('hidden');
}

export function hideLoading() {
  byId('loading-overlay').classList.add('hidden');
}

// Each toast schedules its own hiding; a later toast never cancels an earlier schedule.
export function toast(message, isError) {
  const el = byId('toast');
  el.textContent = String(message);
  el.style.background = isError ? 'var(--bad)' : 'var(--ink)';
  el.classList.remove('hidden');
  setTimeout(() => el.classList.add('hidden'), 3000);
  announce(String(message), isError);
}

// Reads a message out without moving focus: errors interrupt, anything else waits its turn. A new
// node each time, so that the same message twice is read twice. The toast itself is hidden from
// assistive technology, which hears it here.
export function announce(message, urgent) {
  const line = document.createElement('div');
  line.textContent = message;
  byId(urgent ? 'announce-assertive' : 'announce-polite').replaceChildren(line);
}

// Status lines are live regions; an error among them is read out at once.
export function setStatus(el, text, isError) {
  el.setAttribute('aria-live', isError ? 'assertive' : 'polite');
  el.textContent = text;
}

// Ties an error to the field of the action that failed: it is read with the field (and the field
// marked invalid) until the field is edited.
export function flagField(field, message) {
  const noteId = field.id + '-error';
  let note = byId(noteId);
  if (!note) {
    note = document.createElement('span');
    note.id = noteId;
    note.className = 'visually-hidden';
    field.after(note);
  }
  note.textContent = message;
  field.setAttribute('aria-invalid', 'true');
  field.setAttribute('aria-describedby', noteId);
  const clear = () => {
    field.removeAttribute('aria-invalid');
    field.removeAttribute('aria-describedby');
    note.textContent = '';
  };
  field.addEventListener('input', clear, { once: true });
}
