// The chat composer: the message input, its slash-command autocomplete, sending, and text put
// into the input for the user (quick actions, deep links).
import { byId, element } from './dom.js';
import { isComposing } from './keys.js';
import { toast } from './shell.js';

export const SKILLS = [
  { cmd: '/find-opportunities', desc: 'Find content gaps where competitors get cited' },
  { cmd: '/generate-article', desc: 'Generate an AI-optimized article', args: '[topic or opportunity]' },
  { cmd: '/track-visibility', desc: 'AI visibility snapshot' },
  { cmd: '/optimize-page', desc: 'Optimize a page for AI citations', args: '<url>' },
  { cmd: '/fact-check', desc: 'Verify claims against official sources', args: '[url or articleId]' },
  { cmd: '/rewrite-page', desc: 'Full AI-optimized content rewrite', args: '<url>' },
  { cmd: '/add-keywords', desc: 'Enrich article with SEO keywords', args: '[url or articleId]' },
  { cmd: '/aeo-audit', desc: 'Full AI visibility assessment' },
  { cmd: '/weekly-report', desc: 'AI visibility & SEO performance summary' },
  { cmd: '/publish-articles', desc: 'Publish ready articles to website', args: '[article title]' },
  { cmd: '/apply-comments', desc: 'Apply feedback comments on articles', args: '[articleId]' },
  { cmd: '/loop', desc: 'Run a command on a recurring interval', args: '<interval> <command>' },
];

const PREFILL_CHECK_MS = 500;
const PREFILL_CHECK_LIMIT = 60; // 30000 ms
const NOT_CONNECTED_TEXT = 'Chat is not connected — your message was kept';

export function matchingSkills(content) {
  if (!content.startsWith('/') || content.includes(' ')) return [];
  const typed = content.toLowerCase();
  return SKILLS.filter((skill) => skill.cmd.startsWith(typed));
}

function closeCmdDropdown() {
  byId('cmd-dropdown').classList.remove('visible');
  const input = byId('chat-input');
  input.setAttribute('aria-expanded', 'false');
  input.removeAttribute('aria-activedescendant');
}

function cmdRow(skill, index) {
  const row = element('div', 'cmd-item');
  row.id = 'cmd-option-' + index;
  row.setAttribute('role', 'option');
  row.setAttribute('aria-selected', 'false');
  const name = element('div', 'cmd-name', skill.cmd);
  if (skill.args) name.append(element('span', 'cmd-args', skill.args));
  row.append(name, element('div', 'cmd-desc', skill.desc));
  // Picking on the press keeps the focus in the input.
  row.addEventListener('mousedown', (event) => {
    event.preventDefault();
    selectCmd(skill.cmd, skill.args);
  });
  return row;
}

function selectCmd(cmd, args) {
  closeCmdDropdown();
  const input = byId('chat-input');
  input.value = cmd + ' ' + (args || '');
  fitInputHeight(input);
  input.focus();
  const hintStart = args ? cmd.length + 1 : input.value.length;
  input.setSelectionRange(hintStart, input.value.length);
}

// The input is as high as its text, between the min-height and max-height of its style. Called
// after every change of the value: on `input` events, and where the page sets the value itself.
// The text is measured in the input's hidden twin, and the input's height set only when it
// changes, so that a key press lays out the conversation around the input only when the number
// of lines changes. A hidden input (no width) keeps its height.
function fitInputHeight(input) {
  const width = input.clientWidth;
  if (!width) return;
  const mirror = byId('chat-input-mirror');
  mirror.style.width = width + 'px';
  mirror.value = input.value;
  const height = mirror.scrollHeight + 'px';
  if (input.style.height !== height) input.style.height = height;
}

// The input's text set by the page, not typed.
export function setInputText(text) {
  const input = byId('chat-input');
  input.value = text;
  fitInputHeight(input);
}

// Replaces the input's text; `draft` offers back what it held.
export function prefillChat(text, draft) {
  const input = byId('chat-input');
  draft?.prefilled(input.value, text);
  setInputText(text);
  input.focus();
}

// Prefills once the chat is open, or, unsent, once its start has failed: the text then waits in
// the input for the chat a retry opens. After 30 s it gives up once no start is running.
export function prefillWhenReady(session, text) {
  let checks = 0;
  const timer = setInterval(() => {
    checks++;
    if (session.isOpen() || session.failed) {
      clearInterval(timer);
      prefillChat(text, session.draft);
    } else if (checks >= PREFILL_CHECK_LIMIT && !session.runningStart) {
      clearInterval(timer);
    }
  }, PREFILL_CHECK_MS);
}

// The message input of the chat of `session` (the page's ChatSession, whose draft keeps the typed
// text), with its autocomplete's state. One per page, made by main.js.
export function createComposer(session) {
  let cmdSelectedIndex = -1;
  let cmdShown = []; // the SKILLS rows in the open autocomplete

  // Listens to the input.
  function bind() {
    const input = byId('chat-input');
    input.addEventListener('input', () => {
      fitInputHeight(input);
      handleChatInput();
      session.draft?.typed(input.value);
    });
    input.addEventListener('keydown', handleChatKey);
  }

  function handleChatInput() {
    cmdShown = matchingSkills(byId('chat-input').value);
    cmdSelectedIndex = -1;
    if (cmdShown.length === 0) {
      closeCmdDropdown();
      return;
    }
    byId('cmd-dropdown-items').replaceChildren(...cmdShown.map(cmdRow));
    byId('cmd-dropdown').classList.add('visible');
    const input = byId('chat-input');
    input.setAttribute('aria-expanded', 'true');
    input.removeAttribute('aria-activedescendant');
  }

  function markSelectedCmd() {
    const rows = byId('cmd-dropdown-items').children;
    for (let i = 0; i < rows.length; i++) {
      rows[i].classList.toggle('selected', i === cmdSelectedIndex);
      rows[i].setAttribute('aria-selected', String(i === cmdSelectedIndex));
    }
    const row = rows[cmdSelectedIndex];
    if (!row) return;
    byId('chat-input').setAttribute('aria-activedescendant', row.id);
    row.scrollIntoView({ block: 'nearest' });
  }

  function pickShownCmd(index) {
    const skill = cmdShown[index];
    if (skill) selectCmd(skill.cmd, skill.args);
  }

  function handleChatKey(event) {
    // Enter, Tab, the arrows and Escape pick the input method's candidates while it composes.
    if (isComposing(event)) return;
    if (byId('cmd-dropdown').classList.contains('visible')) {
      const last = cmdShown.length - 1;
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        cmdSelectedIndex = Math.min(cmdSelectedIndex + 1, last);
        markSelectedCmd();
        return;
      }
      if (event.key === 'ArrowUp') {
        event.preventDefault();
        cmdSelectedIndex = Math.max(cmdSelectedIndex - 1, 0);
        markSelectedCmd();
        return;
      }
      if ((event.key === 'Enter' || event.key === 'Tab') && cmdSelectedIndex >= 0) {
        event.preventDefault();
        pickShownCmd(cmdSelectedIndex);
        return;
      }
      if (event.key === 'Tab' && cmdShown.length > 0) {
        event.preventDefault();
        pickShownCmd(0);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        closeCmdDropdown();
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      sendFromInput();
    }
  }

  // Empties the input only once the message has gone out: text typed while no chat is open stays.
  function sendFromInput() {
    const input = byId('chat-input');
    const text = input.value.trim();
    if (!text || session.busy) return;
    if (!session.send(text)) {
      toast(NOT_CONNECTED_TEXT, true);
      return;
    }
    session.draft?.sent();
    setInputText('');
    handleChatInput();
  }

  return { bind, sendFromInput };
}
