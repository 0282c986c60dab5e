// The Settings screen: account and devices, the Claude Code instructions file, custom skills,
// the MCP servers list and the API key.
import { byId, element, errorText, previewRows, textOf } from './dom.js';
import { invoke } from './host.js';
import { flagField, setStatus, toast } from './shell.js';

function emptyState(text) {
  return element('div', 'empty-state', text);
}

function listItem(name, detail) {
  const item = element('div', 'skill-item');
  const body = element('div', 'skill-item-body');
  body.append(element('div', 'skill-item-name', name), element('div', 'skill-item-path', detail));
  item.append(body);
  return item;
}

function shortDate(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? textOf(text) : date.toLocaleDateString();
}

// Orders texts as their UTF-8 bytes compare (that is, by code point), the order in which the host
// writes object members. Object.keys lists integer-like names first, and comparing UTF-16 units
// would put characters above U+FFFF before those from U+E000 to U+FFFF.
function compareUtf8(a, b) {
  const x = Array.from(a, (c) => c.codePointAt(0));
  const y = Array.from(b, (c) => c.codePointAt(0));
  for (let i = 0; i < x.length && i < y.length; i++) {
    if (x[i] !== y[i]) return x[i] - y[i];
  }
  return x.length - y.length;
}

async function loadAccountInfo() {
  const account = byId('account-info');
  let result;
  try {
    result = await invoke('get_account_info');
  } catch (err) {
    console.error('Account info error:', err);
    account.classList.remove('brand-preview');
    const failed = emptyState('Could not load account info');
    failed.classList.add('error-text');
    account.replaceChildren(failed);
    return;
  }
  const data = result && result.data;
  if (!data) return;
  const org = data.organization;
  if (org) {
    account.classList.add('brand-preview');
    account.replaceChildren(...previewRows([['Organization', textOf(org.name)], ['Plan', textOf(org.plan)]]));
  }
  if (Array.isArray(data.devices)) {
    byId('devices-list').replaceChildren(...data.devices.filter(Boolean).map(deviceItem));
  }
}

function deviceItem(device) {
  const current = device.isCurrent === true;
  const name = textOf(device.name) + (current ? ' (this device)' : '');
  const lastUsed = device.lastUsedAt ? shortDate(device.lastUsedAt) : 'Never';
  const item = listItem(name, 'Created ' + shortDate(device.createdAt) + ' · Last used ' + lastUsed);
  if (current) item.classList.add('current-device');
  return item;
}

async function loadCustomSkills() {
  try {
    const skills = await invoke('list_custom_skills');
    const items = (Array.isArray(skills) ? skills : []).filter(Boolean).map(skillItem);
    byId('skills-list').replaceChildren(...items);
  } catch (err) {
    console.error('Skills error:', err);
  }
}

function skillItem(skill) {
  const name = textOf(skill.name);
  const item = listItem(textOf(skill.label), '~/.varno/skills/' + name + '.md');
  const remove = element('button', 'btn btn-sm btn-ghost skill-remove', 'Remove');
  remove.addEventListener('click', () => deleteSkill(name));
  item.append(remove);
  return item;
}

async function deleteSkill(name) {
  try {
    await invoke('delete_custom_skill', { name });
    toast('Skill removed');
    loadCustomSkills();
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
  }
}

function skillNameFrom(text) {
  return text.trim().replace(/\s+/g, '-').toLowerCase();
}

async function addCustomSkill() {
  const nameField = byId('new-skill-name');
  const promptField = byId('new-skill-prompt');
  const name = skillNameFrom(nameField.value);
  const content = promptField.value.trim();
  if (!name || !content) {
    toast('Name and prompt required', true);
    if (!name) flagField(nameField, 'Name and prompt required');
    if (!content) flagField(promptField, 'Name and prompt required');
    return;
  }
  try {
    await invoke('save_custom_skill', { name, content });
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
    flagField(nameField, 'Failed: ' + errorText(err));
    return;
  }
  nameField.value = '';
  promptField.value = '';
  await loadCustomSkills();
  toast('Skill added: ' + name);
}

async function updateApiKey() {
  const key = byId('setting-api-key').value.trim();
  if (!key) return;
  try {
    await invoke('save_api_key', { key });
    toast('API key updated');
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
    flagField(byId('setting-api-key'), 'Failed: ' + errorText(err));
  }
}

/**
 * The screen's state: the instructions file as last read. One per page, made by main.js.
 * loadBrandPreview(): shows the chosen website's brand context (website.js).
 */
export function createSettings({ loadBrandPreview }) {
  // The last text loaded into the instructions editor. A text area turns CR LF into LF, so an
  // unedited file is saved back from this copy to keep it byte for byte.
  let loadedClaudeMd = '';
  // Whether the editor holds the file as last read. Save is offered only then: before the file
  // is read, or when it could not be, saving would replace a file nobody saw.
  let claudeMdLoaded = false;

  function offerClaudeMdSave(loaded) {
    claudeMdLoaded = loaded;
    byId('save-claude-md').classList.toggle('hidden', !loaded);
    byId('setting-claude-md').readOnly = !loaded;
  }

  async function loadClaudeMd() {
    const status = byId('claude-md-status');
    try {
      const content = await invoke('get_claude_md');
      loadedClaudeMd = typeof content === 'string' ? content : '';
      byId('setting-claude-md').value = loadedClaudeMd;
      offerClaudeMdSave(true);
      setStatus(status, '');
    } catch (err) {
      // The editor keeps what it showed, read-only, and nothing is saved over the file.
      offerClaudeMdSave(false);
      setStatus(status, 'Could not read ~/.claude/CLAUDE.md: ' + errorText(err), true);
    }
  }

  return {
    async load() {
      loadAccountInfo();
      loadCustomSkills();
      loadClaudeMd();
      try {
        const result = await invoke('get_mcp_servers');
        const servers = result && result.mcpServers && typeof result.mcpServers === 'object' ? result.mcpServers : {};
        const names = Object.keys(servers).sort(compareUtf8);
        const list = byId('mcp-servers-list');
        if (names.length === 0) list.replaceChildren(emptyState('No MCP servers configured'));
        else list.replaceChildren(...names.map((name) => listItem(name, textOf(servers[name] && servers[name].command))));
      } catch (_) {
        // The list keeps its content.
      }
      loadBrandPreview();
    },

    async saveClaudeMd() {
      if (!claudeMdLoaded) return;
      const typed = byId('setting-claude-md').value;
      const content = typed === loadedClaudeMd.replace(/\r\n?/g, '\n') ? loadedClaudeMd : typed;
      try {
        await invoke('save_claude_md', { content });
        loadedClaudeMd = content;
        toast('Claude config saved');
      } catch (err) {
        toast('Failed: ' + errorText(err), true);
        flagField(byId('setting-claude-md'), 'Failed: ' + errorText(err));
      }
    },

    addCustomSkill,
    updateApiKey,
  };
}
