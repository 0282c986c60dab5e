// The keyboard shortcuts: one table, read both by the key listener and by the sheet that lists
// them (F1). They are handled in the page, after the input method has had its keys, rather than
// by the window, whose accelerators would come first.
import { byId, element, errorText } from './dom.js';
import { invoke } from './host.js';
import { isComposing } from './keys.js';
import { toast } from './shell.js';

// The sidebar's n-th screen (from 1), in the order shown.
const navItem = (n) => document.querySelectorAll('.sidebar-nav .nav-item')[n - 1];

// keys: the combinations as shown, each "Ctrl+<key>" or a key name. does: what the sheet says.
// inApp: only on the app's screens and while no dialog is open. run(app, actions) answers false
// when it found nothing to do, which leaves the key to the page.
export const SHORTCUTS = [
  { keys: ['Ctrl+N'], does: () => 'New chat', inApp: true, run: newChat },
  ...[1, 2, 3, 4].map((n) => ({
    keys: ['Ctrl+' + n],
    does: () => navItem(n).textContent.trim(),
    inApp: true,
    run: ({ navigation }) => navigation.navigate(navItem(n).dataset.screen),
  })),
  { keys: ['Ctrl+,'], does: () => 'Settings', inApp: true, run: ({ navigation }) => navigation.navigate('settings') },
  { keys: ['Ctrl+F'], does: () => 'Search the chat history', inApp: true, run: findInHistory },
  { keys: ['F1', 'Ctrl+/'], does: () => 'Keyboard shortcuts', run: openShortcuts },
  { keys: ['Ctrl+W', 'Ctrl+Q'], does: () => 'Quit Varno', run: quit },
  { keys: ['Escape'], does: () => 'Close the open panel or dialog', run: closeTopmost },
];

// Ctrl counts, Shift does not (some layouts need it for "/" or a digit); Alt and Meta never go
// with a shortcut. Digits also match by position, for layouts whose digits are shifted.
export function matchesKeys(combination, event) {
  const parts = combination.split('+');
  const key = parts.pop();
  if (event.ctrlKey !== parts.includes('Ctrl') || event.altKey || event.metaKey) return false;
  if (/^[0-9]$/.test(key) && event.code === 'Digit' + key) return true;
  return event.key.length === 1 ? event.key.toLowerCase() === key.toLowerCase() : event.key === key;
}

export function shortcutFor(event) {
  return SHORTCUTS.find((row) => row.keys.some((keys) => matchesKeys(keys, event)));
}

const appShown = () => !byId('app').classList.contains('hidden') && !document.querySelector('dialog[open]');

// A key the input method or a field already used is not a shortcut.
export function bindShortcuts(app, actions) {
  document.addEventListener('keydown', (event) => {
    if (isComposing(event) || event.defaultPrevented) return;
    const row = shortcutFor(event);
    if (!row || (row.inApp && !appShown())) return;
    if (row.run(app, actions) !== false) event.preventDefault();
  });
}

// As the chat's "New chat": the folder choice, without starting the session the Chat item would.
function newChat(app) {
  app.navigation.navigate('chat', { quietly: true });
  app.session.refresh();
}

function findInHistory(app) {
  app.navigation.navigate('chat');
  app.history.open();
  byId('history-search').focus();
}

async function quit() {
  try {
    await invoke('quit_app');
  } catch (err) {
    toast('Could not quit: ' + errorText(err), true);
  }
}

function keysLine(combination) {
  const line = element('span', 'shortcut-keys');
  combination.split(/\+(?=.)/).forEach((key, i) => {
    if (i > 0) line.append('+');
    line.append(element('kbd', '', key));
  });
  return line;
}

export function openShortcuts() {
  const dialog = byId('shortcuts-dialog');
  byId('shortcuts-list').replaceChildren(
    ...SHORTCUTS.flatMap((row) => {
      const keys = element('dt');
      row.keys.forEach((combination, i) => {
        if (i > 0) keys.append(' or ');
        keys.append(keysLine(combination));
      });
      return [keys, element('dd', '', row.does())];
    }),
  );
  if (!dialog.open) dialog.showModal();
}

// The last dialog opened, else a shown panel that names the action closing it.
function closeTopmost(_app, actions) {
  const dialog = [...document.querySelectorAll('dialog[open]')].pop();
  if (dialog) return dialog.close();
  const panel = [...document.querySelectorAll('[data-escape-action]')].find((el) => el.getClientRects().length > 0);
  if (!panel) return false;
  actions[panel.dataset.escapeAction]();
}
