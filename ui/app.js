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
  if (screen === 'chat') startChannelIfNeeded();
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
  announce(String(message), isError);
}

// Reads a message out without moving focus: errors interrupt, anything else waits its turn. A new
// node each time, so that the same message twice is read twice. The toast itself is hidden from
// assistive technology, which hears it here.
function announce(message, urgent) {
  const line = document.createElement('div');
  line.textContent = message;
  byId(urgent ? 'announce-assertive' : 'announce-polite').replaceChildren(line);
}

// Status lines are live regions; an error among them is read out at once.
function setStatus(el, text, isError) {
  el.setAttribute('aria-live', isError ? 'assertive' : 'polite');
  el.textContent = text;
}

// Ties an error to the field of the action that failed: it is read with the field (and the field
// marked invalid) until the field is edited.
function flagField(field, message) {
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
    const badge = document.createElement('button');
    badge.type = 'button';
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
    setStatus(byId('auth-status-text'), 'Connected');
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
    setStatus(statusText, 'Could not connect to Varno. Use manual API key below.', true);
    resetSignInButton();
    return;
  }
  if (!device || !device.code) {
    setStatus(statusText, 'Could not create auth code. Use manual API key below.', true);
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
  setStatus(statusText, 'Approve in your browser...');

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
        setStatus(statusText, 'Code expired. Try again.', true);
        codeBox.classList.add('hidden');
        resetSignInButton();
        return;
      }
    }
    setStatus(statusText, 'Timed out. Try again.', true);
    resetSignInButton();
  } catch (err) {
    setStatus(statusText, 'Failed: ' + errorText(err), true);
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
    flagField(byId('api-key-input'), 'Failed: ' + errorText(err));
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
  } else {
    startChannelIfNeeded();
  }
  drainPendingDeepLinks();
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
  setStatus(byId('onboard-status'), 'Complete the setup in your browser, then click "I\'m done, continue"');
}

async function checkOnboardingDone() {
  const statusLine = byId('onboard-status');
  setStatus(statusLine, 'Checking...');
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
      setStatus(statusLine, textOf(result.error) + '. Make sure your API key has the right permissions.', true);
    } else {
      setStatus(statusLine, 'No website found yet. Add one on ' + serviceHost() + '/dashboard first.');
    }
  } catch (err) {
    setStatus(statusLine, 'Could not connect: ' + errorText(err), true);
  }
}

async function logout() {
  try {
    await invoke('save_api_key', { key: '' });
  } catch (err) {
    toast('Failed: ' + errorText(err), true);
    return;
  }
  resetChatOnSignOut();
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
  setStatus(byId('auth-status-text'), 'Connect to your account');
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

const RECENT_DIRS_KEY = 'varno-recent-dirs';
const RECENT_DIRS_LIMIT = 5;
const CHANNEL_PORT_FIRST = 8787;
const CHANNEL_PORT_COUNT = 100;
const READY_CHECK_LIMIT = 60;
const READY_CHECK_INTERVAL_MS = 2000;
const SOCKET_OPEN_DELAY_MS = 1000;
const SOCKET_ATTEMPT_LIMIT = 5;
const SOCKET_RETRY_MS = 2000;
const LOGO_SRC = './assets/small_logo.webp';
const WELCOME_TEXT = 'Claude Code with Varno MCP tools, skills, and conversation memory.';

let channelPort = CHANNEL_PORT_FIRST;
let channelStarted = false;
let chatWs = null;
let chatId = null;
let chatBusy = false;
let chatWorkingDir = null;
let channelDir = null;

// Start requests can overlap: entering the app, the Chat item and a deep link may all ask while a
// start (up to two minutes) is running. A request for the folder of the running start joins it;
// any other request, "New chat" and sign-out make it stale. Every start, socket retry and chat
// animation timer remembers the generation it began in and stops once that is no longer current,
// and socket callbacks act only for the socket that is still `chatWs`. So at most one start runs,
// at most one socket is open, and only one session is asked for per folder choice.
let chatGeneration = 0;
let runningStart = null; // { dir, done } while a start has not yet opened its socket or given up

function lastPathSegment(path) {
  return textOf(path).split('/').pop();
}

function pickChannelPort(random) {
  return CHANNEL_PORT_FIRST + Math.floor(random * CHANNEL_PORT_COUNT);
}

// The stored folders, or null when the entry is there but is not a JSON array.
function readRecentDirs() {
  let raw = null;
  try {
    raw = localStorage.getItem(RECENT_DIRS_KEY);
  } catch (_) {
    return [];
  }
  if (raw === null) return [];
  try {
    const dirs = JSON.parse(raw);
    return Array.isArray(dirs) ? dirs.filter((dir) => typeof dir === 'string' && dir !== '') : null;
  } catch (_) {
    return null;
  }
}

function recentDirs() {
  return readRecentDirs() || [];
}

function withRecentDir(dirs, dir) {
  return [dir, ...dirs.filter((d) => d !== dir)].slice(0, RECENT_DIRS_LIMIT);
}

function saveChatDir(dir) {
  const dirs = readRecentDirs();
  if (dirs === null) return;
  try {
    localStorage.setItem(RECENT_DIRS_KEY, JSON.stringify(withRecentDir(dirs, dir)));
  } catch (_) {
    // The folder is still used; only the memory of it is lost.
  }
}

function folderIcon() {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '14');
  svg.setAttribute('height', '14');
  svg.setAttribute('fill', 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '1.8');
  const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  path.setAttribute('d', 'M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z');
  svg.append(path);
  return svg;
}

function loadRecentDirs() {
  const dirs = recentDirs();
  if (dirs.length === 0) return;
  byId('dir-recent-list').replaceChildren(
    ...dirs.map((dir) => {
      const button = element('button', 'dir-item');
      button.title = dir;
      button.append(folderIcon(), element('span', 'dir-item-name', lastPathSegment(dir) || dir));
      button.addEventListener('click', () => selectRecentDir(dir));
      return button;
    }),
  );
}

async function pickDirectory() {
  let dir;
  try {
    dir = await bridge().dialog.open({ directory: true, multiple: false });
  } catch (err) {
    toast('Failed to pick directory: ' + errorText(err), true);
    return;
  }
  if (typeof dir !== 'string' || dir === '') return;
  chatWorkingDir = dir;
  saveChatDir(dir);
  startChannelWithDir(dir);
}

function selectRecentDir(dir) {
  chatWorkingDir = dir;
  startChannelWithDir(dir);
}

async function startChannelIfNeeded() {
  let dir = chatWorkingDir || recentDirs()[0] || null;
  if (!dir) {
    try {
      dir = (await invoke('get_home_dir')) + '/varno';
      await invoke('ensure_dir', { path: dir });
    } catch (_) {
      return;
    }
    saveChatDir(dir);
  }
  await startChannelWithDir(dir);
}

function showChatPanel(id) {
  for (const panel of ['chat-dir-picker', 'chat-loading', 'chat-ui']) {
    byId(panel).classList.toggle('hidden', panel !== id);
  }
}

function setChatStatus(text, isError) {
  setStatus(byId('chat-loading-status'), text, isError);
}

function chatSocketOpen() {
  return chatWs !== null && chatWs.readyState === WebSocket.OPEN;
}

function setChatBusy(busy) {
  chatBusy = busy;
  byId('btn-send').disabled = busy;
}

// Makes every running start, pending socket retry and chat timer stale, and closes the socket.
function forgetChatSocket() {
  chatGeneration++;
  runningStart = null;
  if (chatWs) chatWs.close();
  chatWs = null;
  channelStarted = false;
}

function startChannelWithDir(dir) {
  chatWorkingDir = dir;
  showChatPanel('chat-loading');
  if (channelStarted && chatSocketOpen() && channelDir === dir) {
    showChatPanel('chat-ui');
    return Promise.resolve();
  }
  if (runningStart && runningStart.dir === dir) return runningStart.done;

  forgetChatSocket();
  chatId = null;
  setChatBusy(false);
  byId('chat-messages').replaceChildren();
  const start = { dir };
  start.done = runChannelStart(dir, chatGeneration).finally(() => {
    if (runningStart === start) runningStart = null;
  });
  runningStart = start;
  return start.done;
}

async function runChannelStart(dir, generation) {
  const stale = () => generation !== chatGeneration;
  setChatStatus('Starting your AI assistant...');
  const requested = pickChannelPort(Math.random());
  let port;
  try {
    port = await invoke('start_channel_session', { port: requested, workingDir: dir });
  } catch (err) {
    if (!stale()) setChatStatus('Failed: ' + errorText(err), true);
    return;
  }
  if (stale()) return;
  channelPort = Number.isInteger(port) ? port : requested;
  channelDir = dir;
  setChatStatus('Starting your AI assistant...');

  let ready = false;
  for (let check = 0; check < READY_CHECK_LIMIT && !ready; check++) {
    await sleep(READY_CHECK_INTERVAL_MS);
    if (stale()) return;
    try {
      ready = (await invoke('check_channel_ready', { port: channelPort })) === true;
    } catch (_) {
      ready = false;
    }
    if (stale()) return;
    if (!ready) setChatStatus('Almost ready...');
  }
  if (!ready) {
    setChatStatus('Could not connect. Try clicking "New chat" to retry.', true);
    return;
  }
  setChatStatus('Opening WebSocket...');
  await sleep(SOCKET_OPEN_DELAY_MS);
  if (stale()) return;
  await connectWsToPort(channelPort);
}

// Resolves once the socket has opened, the attempts are used up, or the attempt became stale.
function connectWsToPort(port) {
  return new Promise((settle) => openChatSocket(port, 1, chatGeneration, settle));
}

function openChatSocket(port, attempt, generation, settle) {
  setChatStatus('Connecting...');
  const ws = new WebSocket('ws://127.0.0.1:' + port + '/ws');
  chatWs = ws;
  ws.onopen = () => {
    if (ws !== chatWs) return;
    console.info('[ws] connected');
    channelStarted = true;
    ws.send(JSON.stringify({ type: 'session:create' }));
    settle();
  };
  ws.onerror = () => {
    if (ws !== chatWs) return;
    console.info('[ws] error, attempt', attempt);
    if (attempt >= SOCKET_ATTEMPT_LIMIT) {
      setChatStatus('Connection failed. Click "New chat" to retry.', true);
      settle();
      return;
    }
    setTimeout(() => {
      if (generation !== chatGeneration || ws !== chatWs) return settle();
      ws.close();
      openChatSocket(port, attempt + 1, generation, settle);
    }, SOCKET_RETRY_MS);
  };
  ws.onclose = () => {
    if (ws !== chatWs) return;
    console.info('[ws] closed');
    channelStarted = false;
    // No reply can come on a closed socket: the conversation looks as after any other close.
    removeTypingIndicators();
    setChatBusy(false);
  };
  ws.onmessage = (event) => {
    if (ws === chatWs) handleChatFrame(event.data);
  };
}

function handleChatFrame(data) {
  let frame;
  try {
    frame = JSON.parse(data);
  } catch (_) {
    return;
  }
  if (!frame || typeof frame !== 'object') return;
  console.info('[ws]', frame.type, frame);
  const ui = byId('chat-ui');
  if (frame.type === 'session:created') {
    chatId = frame.chatId === undefined ? null : frame.chatId;
    showChatPanel('chat-ui');
    ui.classList.add('centered');
    byId('chat-dir-label').textContent = chatWorkingDir ? lastPathSegment(chatWorkingDir) : '';
    byId('chat-input').focus();
  } else if (frame.type === 'session:joined') {
    chatId = frame.chatId === undefined ? null : frame.chatId;
    const messages = Array.isArray(frame.messages) ? frame.messages : [];
    for (const message of messages) {
      const item = message && typeof message === 'object' ? message : {};
      appendChatBubble(item.text, item.type === 'user' ? 'user' : 'assistant');
    }
    showChatPanel('chat-ui');
    if (messages.length > 0) ui.classList.remove('centered');
  } else if (frame.type === 'reply') {
    removeTypingIndicators();
    appendChatBubble(frame.text, 'assistant');
    setChatBusy(false);
  }
}

function chatIsOpen() {
  return chatSocketOpen() && chatId !== null;
}

// Answers whether the message went out, so that the composer keeps text that did not.
function sendChat(text) {
  if (!chatIsOpen() || chatBusy) return false;
  setChatBusy(true);
  appendChatBubble(text, 'user');
  const list = byId('chat-messages');
  list.append(typingIndicator());
  list.scrollTop = list.scrollHeight;
  transitionToChat();
  chatWs.send(JSON.stringify({ type: 'message', text }));
  return true;
}

function senderLine(className) {
  const line = element('div', className);
  const logo = element('img', 'sender-logo');
  logo.src = LOGO_SRC;
  logo.alt = '';
  line.append(logo, element('span', 'sender-name', 'Varno'));
  return line;
}

function typingIndicator() {
  const indicator = element('div', 'typing-indicator');
  const dots = element('div', 'typing-bubbles');
  for (let i = 0; i < 3; i++) dots.append(element('span', 'typing-dot'));
  const sender = senderLine('typing-sender');
  // The conversation log reads this one line instead of the picture.
  sender.setAttribute('aria-hidden', 'true');
  dots.setAttribute('aria-hidden', 'true');
  indicator.append(sender, dots, element('span', 'visually-hidden', 'Varno is writing a reply'));
  return indicator;
}

function removeTypingIndicators() {
  for (const indicator of document.querySelectorAll('.typing-indicator')) indicator.remove();
}

function appendChatBubble(text, kind) {
  const bubble = element('div', 'message ' + (kind === 'user' ? 'user' : 'claude'));
  if (kind === 'assistant') {
    const content = element('div', 'md-content');
    content.innerHTML = renderMarkdown(text);
    bubble.append(senderLine('sender'), content);
  } else {
    bubble.textContent = textOf(text);
  }
  const list = byId('chat-messages');
  list.append(bubble);
  list.scrollTop = list.scrollHeight;
}

function transitionToChat() {
  const ui = byId('chat-ui');
  if (!ui.classList.contains('centered')) return;
  const generation = chatGeneration;
  const welcome = byId('chat-welcome');
  if (welcome) {
    welcome.classList.add('hiding');
    setTimeout(() => welcome.remove(), 200);
  }
  setTimeout(() => {
    if (generation !== chatGeneration) return;
    const list = byId('chat-messages');
    ui.classList.remove('centered');
    list.classList.add('entering');
    setTimeout(() => list.classList.remove('entering'), 400);
  }, 200);
}

function welcomeBlock() {
  const welcome = element('div', 'chat-welcome');
  welcome.id = 'chat-welcome';
  const logo = element('img', 'chat-welcome-logo');
  logo.src = LOGO_SRC;
  logo.alt = '';
  welcome.append(logo, element('h2', '', 'Varno Chat'), element('p', '', WELCOME_TEXT));
  return welcome;
}

function refreshChat() {
  forgetChatSocket();
  setChatBusy(false);
  chatId = null;
  chatWorkingDir = null;
  channelDir = null;
  byId('chat-messages').replaceChildren();
  const welcome = byId('chat-welcome');
  // A welcome still fading out from the last send is replaced as well.
  if (!welcome || welcome.classList.contains('hiding')) {
    if (welcome) welcome.remove();
    const actions = byId('quick-actions');
    actions.parentNode.insertBefore(welcomeBlock(), actions);
  }
  byId('chat-ui').classList.add('hidden', 'centered');
  showChatPanel('chat-dir-picker');
  loadRecentDirs();
}

function resetChatOnSignOut() {
  forgetChatSocket();
  chatWorkingDir = null;
  channelDir = null;
}

function bindChatEvents() {
  const input = byId('chat-input');
  input.addEventListener('input', () => {
    fitInputHeight(input);
    handleChatInput();
  });
  input.addEventListener('keydown', handleChatKey);
}

// ==================================================================== composer and deep links
// Called from elsewhere: drainPendingDeepLinks() (end of enterApp), registerDeepLinkListener()
// (once at start, before init).

const SKILLS = [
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

let cmdSelectedIndex = -1;
let cmdShown = []; // the SKILLS rows in the open autocomplete
let appReady = false;
let drainInFlight = false;
let drainAgain = false;

function matchingSkills(content) {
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

function selectCmd(cmd, args) {
  closeCmdDropdown();
  const input = byId('chat-input');
  input.value = cmd + ' ' + (args || '');
  fitInputHeight(input);
  input.focus();
  const hintStart = args ? cmd.length + 1 : input.value.length;
  input.setSelectionRange(hintStart, input.value.length);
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

// The input is as high as its text, between the min-height and max-height of its style. Called
// after every change of the value: on `input` events, and where the page sets the value itself.
function fitInputHeight(input) {
  input.style.height = 'auto';
  input.style.height = input.scrollHeight + 'px';
}

function handleChatKey(event) {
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
      closeCmdDropdown();
      return;
    }
  }
  if (event.key === 'Enter' && !event.shiftKey) {
    event.preventDefault();
    sendChatFromInput();
  }
}

// Empties the input only once the message has gone out: text typed while no chat is open stays.
function sendChatFromInput() {
  const input = byId('chat-input');
  const text = input.value.trim();
  if (!text || chatBusy) return;
  if (!sendChat(text)) {
    toast(NOT_CONNECTED_TEXT, true);
    return;
  }
  input.value = '';
  fitInputHeight(input);
  handleChatInput();
}

function prefillChat(text) {
  const input = byId('chat-input');
  input.value = text;
  input.focus();
  fitInputHeight(input);
}

function prefillWhenReady(text) {
  let checks = 0;
  const timer = setInterval(() => {
    checks++;
    if (byId('chat-input') && chatIsOpen()) {
      clearInterval(timer);
      prefillChat(text);
    } else if (checks >= PREFILL_CHECK_LIMIT) {
      clearInterval(timer);
    }
  }, PREFILL_CHECK_MS);
}

function presentParam(params, name) {
  const value = params[name];
  return typeof value === 'string' && value !== '' ? value : null;
}

// The command line for a deep link, or null for an action the page does not know. Ids and the
// page address go in as received; only the query has its double quotation marks escaped.
function deepLinkCommand(action, params) {
  if (action === 'generate-article') {
    const query = presentParam(params, 'query') || presentParam(params, 'title');
    const parts = ['/generate-article'];
    if (query) parts.push('query="' + query.replace(/"/g, '\\"') + '"');
    for (const name of ['websiteId', 'opportunityId']) {
      const value = presentParam(params, name);
      if (value) parts.push(name + '="' + value + '"');
    }
    return parts.join(' ');
  }
  if (action === 'rewrite-page') {
    const pageUrl = presentParam(params, 'pageUrl');
    if (!pageUrl) return '/rewrite-page';
    const articleId = presentParam(params, 'articleId');
    return '/rewrite-page ' + pageUrl + (articleId ? ' articleId="' + articleId + '"' : '');
  }
  return null;
}

function selectWebsiteFromLink(websiteId) {
  const select = byId('website-select');
  const listed = Array.from(select.options).some((option) => option.value === websiteId);
  if (!listed || select.value === websiteId) return;
  select.value = websiteId;
  select.dispatchEvent(new Event('change'));
}

function handleDeepLink(payload) {
  console.info('[deep-link] handling', payload);
  const params = payload.params && typeof payload.params === 'object' ? payload.params : {};
  const websiteId = presentParam(params, 'websiteId');
  if (websiteId) selectWebsiteFromLink(websiteId);
  const line = deepLinkCommand(payload.action, params);
  if (line === null) {
    console.warn('[deep-link] unknown action:', payload.action);
    return;
  }
  // After the website switch that this link started.
  setTimeout(() => {
    console.info('[deep-link] navigating to chat, cmd=', line);
    navigate('chat');
    prefillWhenReady(line);
  }, 0);
}

// One drain at a time. A signal that comes while a drain runs may announce a link that the
// running drain already missed, so it is remembered and the queue is drained once more after.
async function drainFromHost() {
  if (drainInFlight) {
    drainAgain = true;
    return;
  }
  drainInFlight = true;
  drainAgain = false;
  try {
    const links = await invoke('take_pending_deep_links');
    if (Array.isArray(links)) {
      for (const link of links) {
        if (link && link.action) handleDeepLink(link);
      }
    }
  } catch (err) {
    console.warn('take_pending_deep_links failed:', err);
  } finally {
    drainInFlight = false;
  }
  if (drainAgain) await drainFromHost();
}

function drainPendingDeepLinks() {
  appReady = true;
  return drainFromHost();
}

function registerDeepLinkListener() {
  bridge()
    .listen('deep-link-signal', () => {
      if (appReady) drainFromHost();
    })
    .catch((err) => console.warn('deep-link-signal listener failed:', err));
}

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
    const names = Object.keys(servers).sort(compareUtf8);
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

async function loadBrandPreview() {
  const websiteId = currentWebsiteId;
  if (!websiteId) return;
  const preview = byId('brand-preview');
  let rows = null;
  let message;
  let failed = false;
  try {
    const result = await invoke('get_brand_context_from_api', { websiteId });
    const brand = result && result.data !== undefined && result.data !== null ? result.data : result;
    if (brand && brand.brandName) rows = brandRows(brand);
    else message = 'No brand context configured. Set it up in your Varno dashboard.';
  } catch (_) {
    message = 'Could not load brand context';
    failed = true;
  }
  // A slower answer for a website that is no longer chosen must not overwrite the current one.
  if (websiteId !== currentWebsiteId) return;
  if (rows) preview.replaceChildren(...previewRows(rows));
  else preview.replaceChildren(element('div', 'brand-preview-empty' + (failed ? ' error-text' : ''), message));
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
    flagField(byId('setting-claude-md'), 'Failed: ' + errorText(err));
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
    flagField(byId('setting-api-key'), 'Failed: ' + errorText(err));
  }
}

// ================================================================================== start

function start() {
  document.addEventListener('click', onActionClick);
  const websiteSelect = byId('website-select');
  websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
  bindChatEvents();
  registerDeepLinkListener();
  init();
}

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
}
