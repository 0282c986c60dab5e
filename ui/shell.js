// The frame every screen lives in: the top-level screens (setup, onboarding, the app), the
// loading overlay, dialogs, toasts, announcements for assistive technology, status lines and
// field errors. Moving between the content screens is navigation.js.
import { byId } from './dom.js';

export function showScreen(id) {
  for (const screen of document.querySelectorAll('.screen')) {
    screen.style.display = 'none';
    screen.classList.add('hidden');
  }
  const shown = byId(id);
  shown.style.display = 'flex';
  shown.classList.remove('hidden');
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
