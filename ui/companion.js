// The Varno CLI, the companion tool the chat runs in: whether the host finds it, its line on the
// setup screen, its install help, and Re-check after a chat start that failed without it. It is
// never a condition of entering the app: Insights and Settings work without it.
import { setChatStatus, showCompanionMissing } from './chat/view.js';
import { byId } from './dom.js';
import { invoke } from './host.js';
import { setStatus } from './shell.js';

// The host's answer to a chat start without the tool.
export const COMPANION_MISSING = 'Varno CLI not found. Install it first.';
const STILL_MISSING_IN_CHAT = 'Varno CLI still not found. Install it, then click Re-check.';

// True or false as the host answers; null when it could not be asked.
export async function companionInstalled() {
  try {
    const answer = await invoke('check_companion');
    return answer?.installed === true;
  } catch (err) {
    console.warn('check_companion failed:', err);
    return null;
  }
}

function showCompanionStep(installed, { recheck = false } = {}) {
  const found = installed === true;
  byId('step-companion').classList.toggle('done', found);
  byId('check-companion').classList.toggle('hidden', !found);
  byId('btn-install-companion').classList.toggle('hidden', found);
  byId('btn-recheck-companion').classList.toggle('hidden', found);
  byId('companion-note').classList.toggle('hidden', found);
  let text = 'Found';
  if (installed === null) text = 'Could not check';
  else if (!found) text = recheck ? 'Varno CLI still not found' : 'Varno CLI not found';
  setStatus(byId('companion-status-text'), text);
}

// The setup screen's line, as the disk is now.
export async function checkCompanionStep() {
  showCompanionStep(await companionInstalled());
}

export async function recheckCompanionStep() {
  const button = byId('btn-recheck-companion');
  button.disabled = true;
  button.textContent = 'Checking…';
  try {
    showCompanionStep(await companionInstalled(), { recheck: true });
  } finally {
    button.disabled = false;
    button.textContent = 'Re-check';
  }
}

// "How to install": the Help section, which `navigate` (navigation.js) shows. Before the app is
// entered Help is not reachable, so the setup screen shows the section's text in a dialog.
export function openCompanionHelp(navigate) {
  const section = byId('help-install-cli');
  if (byId('app').classList.contains('hidden')) {
    const copy = [...section.children].filter((child) => child.tagName !== 'H2').map((child) => child.cloneNode(true));
    byId('companion-help-body').replaceChildren(...copy);
    byId('companion-help-dialog').showModal();
    return;
  }
  navigate('help');
  section.scrollIntoView({ block: 'start' });
  byId('help-install-cli-title').focus({ preventScroll: true });
}

// "Re-check" under a chat start that failed without the tool: the start again once it is there
// (or when the host could not be asked, so that the start itself says).
export async function recheckCompanionForChat(session) {
  if ((await companionInstalled()) !== false) {
    session.startIfNeeded();
    return;
  }
  setChatStatus(STILL_MISSING_IN_CHAT, true);
  showCompanionMissing();
}
