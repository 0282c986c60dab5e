'use strict';
// The page script. Top level only defines things, so node can load this file for unit tests;
// start-up runs on DOMContentLoaded when a document exists (see the end of the file).
//
// Sections, in order: shell, start-up and setup, chat, composer and deep links, markdown,
// settings and help. Buttons and links in the markup name their operation in data-action (and
// an optional string argument in data-arg); one delegated click listener calls it.

// ===================================================================================== shell

function byId(id) {
  return document.getElementById(id);
}

function bridge() {
  return window.__VARNO__;
}

function invoke(name, args) {
  return bridge().invoke(name, args);
}

function serviceOrigin() {
  return bridge().serviceOrigin;
}

function serviceHost() {
  try {
    return new URL(serviceOrigin()).host;
  } catch (_) {
    return serviceOrigin();
  }
}

function errorText(err) {
  if (err instanceof Error) return err.message;
  return String(err);
}

function escapeHtml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function showScreen(id) {
  for (const screen of document.querySelectorAll('.screen')) {
    screen.style.display = 'none';
    screen.classList.add('hidden');
  }
  const shown = byId(id);
  shown.style.display = 'flex';
  shown.classList.remove('hidden');
}

function navigate(screen) {
  for (const el of document.querySelectorAll('.content-screen, .nav-item')) el.classList.remove('active');
  byId('screen-' + screen).classList.add('active');
  const item = document.querySelector('.nav-item[data-screen="' + screen + '"]');
  if (item) item.classList.add('active');
  if (screen === 'chat' && typeof startChannelIfNeeded === 'function') startChannelIfNeeded();
}

function showLoading() {
  byId('loading-overlay').classList.remove('hidden');
}

function hideLoading() {
  byId('loading-overlay').classList.add('hidden');
}

// Each toast schedules its own hiding; a later toast never cancels an earlier schedule.
function toast(message, isError) {
  const el = byId('toast');
  el.textContent = String(message);
  el.style.background = isError ? 'var(--bad)' : 'var(--ink)';
  el.classList.remove('hidden');
  setTimeout(() => el.classList.add('hidden'), 3000);
}

function openUrl(url) {
  invoke('open_url', { url }).catch(() => {});
}

function openServicePath(path) {
  openUrl(serviceOrigin() + path);
}

function textOf(value) {
  return value === undefined || value === null ? '' : String(value);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Clicks on [data-action] elements call the top-level function of that name.
function onActionClick(event) {
  const el = event.target.closest('[data-action]');
  if (!el || el.disabled) return;
  const action = globalThis[el.dataset.action];
  if (typeof action !== 'function') return;
  if (el.tagName === 'A') event.preventDefault();
  action(el.dataset.arg);
}

// ===================================================================== start-up and setup

const LAST_WEBSITE_KEY = 'varno-last-website';
const CLAUDE_DOWNLOAD_URL = 'https://docs.anthropic.com/en/docs/claude-code/setup';
const SIGNIN_POLL_LIMIT = 150;
const SIGNIN_POLL_INTERVAL_MS = 2000;

let currentWebsiteId = null;

async function init() {
  fillServiceHost();
  let entered = false;
  try {
    const status = await invoke('check_setup');
    // Applied in both cases so the setup screen is current if the user signs out later.
    updateSetupState(status);
    if (status.ready === true) {
      entered = true;
      await enterApp();
    } else {
      showScreen('setup-screen');
    }
    const version = await invoke('get_app_version');
    byId('app-version').textContent = 'v' + version;
    checkForUpdates(version);
  } catch (err) {
    console.error('Init error:', err);
    if (!entered) showScreen('setup-screen');
  }
}

function fillServiceHost() {
  for (const el of document.querySelectorAll('.service-host')) el.textContent = serviceHost();
}

async function checkForUpdates(currentVersion) {
  try {
    const result = await invoke('check_for_updates');
    if (!result || result.updateAvailable !== true) return;
    const badge = document.createElement('span');
    badge.className = 'update-badge';
    badge.textContent = '⬆ v' + textOf(result.version);
    badge.addEventListener('click', () => openServicePath('/en/products/varno-desktop'));
    byId('app-version').replaceChildren(document.createTextNode('v' + currentVersion + ' '), badge);
  } catch (_) {
    // The label simply stays without a badge.
  }
}

function updateSetupState(status) {
  const claudeInstalled = status.claude_installed === true;
  const keyConfigured = status.api_key_configured === true;

  byId('step-claude').classList.toggle('done', claudeInstalled);
  byId('check-claude').classList.toggle('hidden', !claudeInstalled);
  byId('btn-install-claude').classList.toggle('hidden', claudeInstalled);
  byId('btn-recheck-claude').classList.toggle('hidden', claudeInstalled);
  byId('claude-status-text').textContent = claudeInstalled
    ? 'Installed and ready'
    : 'Not detected — install it, then click Re-check';

  if (keyConfigured) {
    byId('step-apikey').classList.add('done');
    byId('btn-signin').classList.add('hidden');
    byId('check-apikey').classList.remove('hidden');
    byId('auth-status-text').textContent = 'Connected';
  }

  byId('btn-continue').disabled = !(claudeInstalled && keyConfigured);
}

function openClaudeDownload() {
  openUrl(CLAUDE_DOWNLOAD_URL);
}

async function recheckSetup() {
  const button = byId('btn-recheck-claude');
  button.disabled = true;
  button.textContent = 'Checking…';
  try {
    const status = await invoke('check_setup');
    updateSetupState(status);
    if (status.claude_installed !== true) {
      byId('claude-status-text').textContent = 'Still not detected — restart Varno after installing';
    }
  } catch (err) {
    console.error('recheckSetup failed:', err);
  } finally {
    button.disabled = false;
    button.textContent = 'Re-check';
  }
}

function resetSignInButton() {
  const button = byId('btn-signin');
  button.disabled = false;
  button.textContent = 'Sign in';
}

async function startDeviceAuth() {
  const button = byId('btn-signin');
  const statusText = byId('auth-status-text');
  const codeBox = byId('device-code-display');
  button.disabled = true;
  button.textContent = 'Opening browser...';

  let device;
  try {
    device = await invoke('create_device_code');
  } catch (_) {
    statusText.textContent = 'Could not connect to Varno. Use manual API key below.';
    resetSignInButton();
    return;
  }
  if (!device || !device.code) {
    statusText.textContent = 'Could not create auth code. Use manual API key below.';
    resetSignInButton();
    return;
  }

  const code = String(device.code);
  const verifyUrl = device.verifyUrl
    ? String(device.verifyUrl)
    : serviceOrigin() + '/auth/device?code=' + encodeURIComponent(code);
  byId('device-code-value').textContent = code;
  codeBox.classList.remove('hidden');
  openUrl(verifyUrl);
  button.textContent = 'Waiting...';
  statusText.textContent = 'Approve in your browser...';

  try {
    for (let attempt = 0; attempt < SIGNIN_POLL_LIMIT; attempt++) {
      await sleep(SIGNIN_POLL_INTERVAL_MS);
      let poll;
      try {
        poll = await invoke('poll_device_code', { code });
      } catch (_) {
        continue; // a failed poll only uses up its attempt
      }
      if (poll && poll.status === 'approved' && poll.apiKey) {
        await invoke('save_api_key', { key: String(poll.apiKey) });
        codeBox.classList.add('hidden');
        updateSetupState(await invoke('check_setup'));
        toast('Connected to Varno!');
        return;
      }
      if (poll && poll.status === 'expired') {
        statusText.textContent = 'Code expired. Try again.';
        codeBox.classList.add('hidden');
        resetSignInButton();
        return;
      }
    }
    statusText.textContent = 'Timed out. Try again.';
    resetSignInButton();
  } catch (err) {
    statusText.textContent = 'Failed: ' + errorText(err);
    resetSignInButton();
  }
}

async function saveApiKey() {
  const key = byId('api-key-input').value.trim();
  if (!key) return;
  try {
    await invoke('save_api_key', { key });
    updateSetupState(await invoke('check_setup'));
    toast('API key saved');
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
  }
}

async function enterApp() {
  showScreen('app');
  showLoading();
  await loadWebsites();
  loadSettings();
  hideLoading();
  if (byId('website-select').options.length <= 1) {
    showScreen('onboarding-screen');
  } else if (typeof startChannelIfNeeded === 'function') {
    startChannelIfNeeded();
  }
  if (typeof drainPendingDeepLinks === 'function') drainPendingDeepLinks();
}

function websiteLabel(website) {
  for (const field of ['companyName', 'name', 'url']) {
    if (website[field]) return String(website[field]);
  }
  return '';
}

async function loadWebsites() {
  const select = byId('website-select');
  const placeholder = () => new Option('Select website...', '');
  try {
    const result = await invoke('list_websites');
    const websites = result && Array.isArray(result.data) ? result.data.filter((w) => w && typeof w === 'object') : [];
    select.replaceChildren(placeholder(), ...websites.map((w) => new Option(websiteLabel(w), textOf(w.id))));
    if (websites.length === 0) return;
    const stored = localStorage.getItem(LAST_WEBSITE_KEY);
    const chosen = websites.find((w) => textOf(w.id) === stored) || websites[0];
    select.value = textOf(chosen.id);
    await switchWebsite(textOf(chosen.id));
  } catch (err) {
    // A list that could not be loaded must not keep websites of an earlier sign-in.
    select.replaceChildren(placeholder());
    console.error('Failed to load websites:', err);
  }
}

function switchWebsite(id) {
  if (!id) return;
  currentWebsiteId = id;
  try {
    localStorage.setItem(LAST_WEBSITE_KEY, id);
  } catch (_) {
    // Storage is a convenience; the choice still holds for this run.
  }
  loadBrandPreview();
}

function openOnboarding() {
  openServicePath('/dashboard');
  byId('onboard-status').textContent = 'Complete the setup in your browser, then click "I\'m done, continue"';
}

async function checkOnboardingDone() {
  const statusLine = byId('onboard-status');
  statusLine.textContent = 'Checking...';
  try {
    const result = await invoke('list_websites');
    if (result && Array.isArray(result.data) && result.data.length > 0) {
      toast('Website found!');
      showScreen('app');
      showLoading();
      await loadWebsites();
      loadSettings();
      hideLoading();
    } else if (result && result.error) {
      statusLine.textContent = textOf(result.error) + '. Make sure your API key has the right permissions.';
    } else {
      statusLine.textContent = 'No website found yet. Add one on ' + serviceHost() + '/dashboard first.';
    }
  } catch (err) {
    statusLine.textContent = 'Could not connect: ' + errorText(err);
  }
}

async function logout() {
  try {
    await invoke('save_api_key', { key: '' });
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
    return;
  }
  if (typeof resetChatOnSignOut === 'function') resetChatOnSignOut();
  currentWebsiteId = null;
  try {
    localStorage.removeItem(LAST_WEBSITE_KEY);
  } catch (_) {
    // Nothing stored to forget.
  }

  byId('step-apikey').classList.remove('done');
  byId('check-apikey').classList.add('hidden');
  const signIn = byId('btn-signin');
  signIn.classList.remove('hidden');
  resetSignInButton();
  byId('auth-status-text').textContent = 'Connect to your account';
  byId('device-code-display').classList.add('hidden');
  byId('btn-continue').disabled = true;

  showScreen('setup-screen');
  toast('Signed out');
}

// ==================================================================================== chat
// Chat client and channel protocol. Called from elsewhere: startChannelIfNeeded() (entering the
// app, every navigate('chat')), resetChatOnSignOut() (logout: close and forget the socket,
// channelStarted false, forget chatWorkingDir and channelDir), bindChatEvents() (once at start,
// for listeners other than data-action clicks).

// ==================================================================== composer and deep links
// Called from elsewhere: drainPendingDeepLinks() (end of enterApp), registerDeepLinkListener()
// (once at start, before init).

// ================================================================================ markdown

// The renderer is a fixed sequence of text rewrites. Step 0 escapes "&", "<" and '"', so the only
// tags in the result are the ones produced below, and no rule after the link rule inserts a
// double quotation mark: an href value can never be closed early. Every pattern is linear in the
// length of the text; the one rule that a backtracking engine would make quadratic (links, on
// thousands of "[" without a closer) is a hand-written scanner.

const MD_SEPARATOR_ROW = /^\|[\s\-:|]+\|$/;

function renderTable(rows) {
  const cells = (row) => row.split('|').slice(1, -1).map((cell) => cell.trim());
  const [head, ...body] = rows;
  let html = '<table><thead><tr>';
  for (const cell of cells(head)) html += '<th>' + cell + '</th>';
  html += '</tr></thead><tbody>';
  for (const row of body) {
    html += '<tr>';
    for (const cell of cells(row)) html += '<td>' + cell + '</td>';
    html += '</tr>';
  }
  return html + '</tbody></table>';
}

function renderTablesAndTrim(text) {
  let out = '';
  let table = null;
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line.startsWith('|') && line.endsWith('|')) {
      if (MD_SEPARATOR_ROW.test(line)) continue;
      (table || (table = [])).push(line);
      continue;
    }
    if (table) {
      out += renderTable(table);
      table = null;
    }
    out += line + '\n';
  }
  if (table) out += renderTable(table);
  return out;
}

function isSafeLinkTarget(target) {
  return target.startsWith('http://') || target.startsWith('https://') || target.startsWith('mailto:');
}

// "[" text "](" target ")", where the text holds no "]" and the target no ")"; both may span lines.
// Same matches as the obvious regular expression, found left to right without overlapping, but
// the next "]" and ")" are looked up once and reused, so a text full of unclosed brackets stays
// linear.
function renderLinks(text) {
  let out = '';
  let copied = 0;
  let closeBracket = -1;
  let closeParen = -1;
  let open = text.indexOf('[');
  while (open !== -1) {
    if (closeBracket <= open) closeBracket = text.indexOf(']', open + 1);
    if (closeBracket === -1) break;
    let next = open + 1;
    if (closeBracket > open + 1 && text.startsWith('](', closeBracket)) {
      if (closeParen <= closeBracket + 1) closeParen = text.indexOf(')', closeBracket + 2);
      if (closeParen === -1) break;
      if (closeParen > closeBracket + 2) {
        const label = text.slice(open + 1, closeBracket);
        const target = text.slice(closeBracket + 2, closeParen);
        if (isSafeLinkTarget(target)) {
          out += text.slice(copied, open) + '<a href="' + target + '" target="_blank">' + label + '</a>';
          copied = closeParen + 1;
        }
        next = closeParen + 1;
      }
    }
    open = text.indexOf('[', next);
  }
  return out + text.slice(copied);
}

function renderMarkdown(text) {
  if (text === undefined || text === null || text === '') return '';
  let html = String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
  html = renderTablesAndTrim(html);
  html = html
    .replace(/```\w*\n([\s\S]*?)```/g, '<pre><code>$1</code></pre>')
    .replace(/^### (.+)$/gm, '<h3>$1</h3>')
    .replace(/^## (.+)$/gm, '<h2>$1</h2>')
    .replace(/^# (.+)$/gm, '<h1>$1</h1>')
    .replace(/\*\*\*(.+?)\*\*\*/g, '<strong><em>$1</em></strong>')
    .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
    .replace(/\*(.+?)\*/g, '<em>$1</em>')
    .replace(/`([^`]+)`/g, '<code>$1</code>');
  html = renderLinks(html);
  html = html
    .replace(/^> (.+)$/gm, '<blockquote>$1</blockquote>')
    .replace(/^[*-] (.+)$/gm, '<li>$1</li>')
    .replace(/^\d+\. (.+)$/gm, '<li>$1</li>')
    .replace(/^---$/gm, '<hr>')
    .replace(/^(?!<[hlubopct])(.*\S.*)$/gm, '<p>$1</p>');
  return html.replace(/<li>[\s\S]*?<\/li>/g, '<ul>$&</ul>').replace(/<\/ul>\s*<ul>/g, '');
}

// ====================================================================== settings and help

// The last text loaded into the instructions editor. A text area turns CR LF into LF, so an
// unedited file is saved back from this copy to keep it byte for byte.
let loadedClaudeMd = '';

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function emptyState(text) {
  const el = element('div', 'empty-state', text);
  el.style.padding = '12px';
  return el;
}

function listItem(name, detail) {
  const item = element('div', 'skill-item');
  const body = element('div', 'skill-item-body');
  body.append(element('div', 'skill-item-name', name), element('div', 'skill-item-path', detail));
  item.append(body);
  return item;
}

function previewRows(rows) {
  return rows.map(([label, value]) => {
    const row = element('div', 'brand-field');
    row.append(element('span', 'brand-label', label), element('span', 'brand-value', value));
    return row;
  });
}

function shortDate(text) {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? textOf(text) : date.toLocaleDateString();
}

async function loadSettings() {
  loadAccountInfo();
  loadCustomSkills();
  try {
    const content = await invoke('get_claude_md');
    loadedClaudeMd = typeof content === 'string' ? content : '';
    byId('setting-claude-md').value = loadedClaudeMd;
  } catch (_) {
    // The editor keeps its content.
  }
  try {
    const result = await invoke('get_mcp_servers');
    const servers = result && result.mcpServers && typeof result.mcpServers === 'object' ? result.mcpServers : {};
    const names = Object.keys(servers);
    const list = byId('mcp-servers-list');
    if (names.length === 0) list.replaceChildren(emptyState('No MCP servers configured'));
    else list.replaceChildren(...names.map((name) => listItem(name, textOf(servers[name] && servers[name].command))));
  } catch (_) {
    // The list keeps its content.
  }
  if (currentWebsiteId) loadBrandPreview();
}

async function loadAccountInfo() {
  const account = byId('account-info');
  let result;
  try {
    result = await invoke('get_account_info');
  } catch (err) {
    console.error('Account info error:', err);
    account.classList.remove('brand-preview');
    account.replaceChildren(emptyState('Could not load account info'));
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
    return;
  }
  try {
    await invoke('save_custom_skill', { name, content });
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
    return;
  }
  nameField.value = '';
  promptField.value = '';
  await loadCustomSkills();
  toast('Skill added: ' + name);
}

async function loadBrandPreview() {
  const websiteId = currentWebsiteId;
  if (!websiteId) return;
  const preview = byId('brand-preview');
  let rows = null;
  let message;
  try {
    const result = await invoke('get_brand_context_from_api', { websiteId });
    const brand = result && result.data !== undefined && result.data !== null ? result.data : result;
    if (brand && brand.brandName) rows = brandRows(brand);
    else message = 'No brand context configured. Set it up in your Varno dashboard.';
  } catch (_) {
    message = 'Could not load brand context';
  }
  // A slower answer for a website that is no longer chosen must not overwrite the current one.
  if (websiteId !== currentWebsiteId) return;
  if (rows) preview.replaceChildren(...previewRows(rows));
  else preview.replaceChildren(element('div', 'brand-preview-empty', message));
}

function joinedOrDash(values) {
  const texts = values.map(textOf).filter((t) => t !== '');
  return texts.length > 0 ? texts.join(', ') : '—';
}

function brandRows(brand) {
  const audiences = Array.isArray(brand.audiences)
    ? brand.audiences.map((a) => (a && typeof a === 'object' ? a.name : a))
    : [];
  const competitors = Array.isArray(brand.competitors) ? brand.competitors : [];
  return [
    ['Brand', textOf(brand.brandName)],
    ['Tone', textOf(brand.tone || brand.brandTone || '—')],
    ['Audiences', joinedOrDash(audiences)],
    ['Competitors', joinedOrDash(competitors)],
  ];
}

async function saveClaudeMd() {
  const typed = byId('setting-claude-md').value;
  const content = typed === loadedClaudeMd.replace(/\r\n?/g, '\n') ? loadedClaudeMd : typed;
  try {
    await invoke('save_claude_md', { content });
    loadedClaudeMd = content;
    toast('Claude config saved');
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
  }
}

async function updateApiKey() {
  const key = byId('setting-api-key').value.trim();
  if (!key) return;
  try {
    await invoke('save_api_key', { key });
    toast('API key updated');
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
  }
}

// ================================================================================== start

function start() {
  document.addEventListener('click', onActionClick);
  const websiteSelect = byId('website-select');
  websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
  if (typeof bindChatEvents === 'function') bindChatEvents();
  if (typeof registerDeepLinkListener === 'function') registerDeepLinkListener();
  init();
}

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
}
