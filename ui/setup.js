// Start-up and the screens before the app: the setup check, the sign-in (device code or a pasted
// key), the onboarding screen for an account without a website, entering the app and signing out
// (asked first).
import { checkCompanionStep } from './companion.js';
import { byId, errorText, sleep, textOf } from './dom.js';
import { invoke, openServicePath, openUrl, serviceHost, serviceOrigin } from './host.js';
import { latestOnly } from './latest_only.js';
import { mailLinkAttachesFiles, mailLinkRefusal } from './mail_links.js';
import { signInCompleted } from './notifications.js';
import { flagField, hideLoading, setStatus, showLoading, showScreen, toast } from './shell.js';

const CLAUDE_DOWNLOAD_URL = 'https://docs.anthropic.com/en/docs/claude-code/setup';
const SIGNIN_POLL_LIMIT = 150;
const SIGNIN_POLL_INTERVAL_MS = 2000;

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

async function copyDeviceCode() {
  try {
    await navigator.clipboard.writeText(byId('device-code-value').textContent);
    toast('Code copied');
  } catch (err) {
    toast('Could not copy the code: ' + errorText(err), true);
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

function openOnboarding() {
  openServicePath('/dashboard');
  setStatus(byId('onboard-status'), 'Complete the setup in your browser, then click "I\'m done, continue"');
}

// Sign-out ends the chat session, so it is asked first.
function askSignOut() {
  byId('sign-out-dialog').showModal();
}

/**
 * Start-up, sign-in and entering the app, with what they need of the page, made once by main.js:
 * navigate (navigation.js), websites (website.js), settings (settings.js), session (the
 * ChatSession), deepLinks (the DeepLinks queue), and restore, the screen a page reloaded after its
 * renderer died returns to (last_screen.js), or null.
 */
export function createSetup({ navigate, websites, settings, session, deepLinks, restore = null }) {
  // A sign-in's wait is left once Cancel or another sign-in comes.
  const signIns = latestOnly();

  async function init() {
    fillServiceHost();
    // Beside the setup check, never holding it up: the tool is no condition of entering.
    checkCompanionStep();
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

  async function startDeviceAuth() {
    const left = signIns.begin();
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
    // The address is the service's text: a mail link that would attach a file is refused as the
    // host refuses it, and no code is shown for a sign-in that cannot go on.
    if (mailLinkAttachesFiles(verifyUrl)) {
      setStatus(statusText, mailLinkRefusal(verifyUrl), true);
      resetSignInButton();
      return;
    }
    byId('device-code-value').textContent = code;
    codeBox.classList.remove('hidden');
    openUrl(verifyUrl);
    button.textContent = 'Waiting...';
    setStatus(statusText, 'Approve in your browser...');

    try {
      for (let attempt = 0; attempt < SIGNIN_POLL_LIMIT; attempt++) {
        await sleep(SIGNIN_POLL_INTERVAL_MS);
        if (left()) return;
        let poll;
        try {
          poll = await invoke('poll_device_code', { code });
        } catch (_) {
          continue; // a failed poll only uses up its attempt
        }
        if (left()) return;
        if (poll && poll.status === 'approved' && poll.apiKey) {
          await invoke('save_api_key', { key: String(poll.apiKey) });
          codeBox.classList.add('hidden');
          updateSetupState(await invoke('check_setup'));
          toast('Connected to Varno!');
          signInCompleted();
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

  // "Cancel" under the code: polling stops and step 2 is as before Sign in.
  function cancelDeviceAuth() {
    signIns.drop();
    byId('device-code-display').classList.add('hidden');
    setStatus(byId('auth-status-text'), 'Connect to your account');
    resetSignInButton();
    byId('btn-signin').focus();
  }

  async function enterApp() {
    showScreen('app');
    showLoading();
    const listing = await websites.load();
    settings.load();
    hideLoading();
    // Only the service's own empty list means the account has no website yet: a service that
    // cannot be reached, or answers an error, leaves the app shown with its status line.
    if (listing.state === 'empty') {
      showScreen('onboarding-screen');
    } else {
      session.startIfNeeded();
      returnToRestoredScreen();
    }
    deepLinks.drainPending();
  }

  // The service can be reached again: the website list loads, and through it the screen shown;
  // an account found without websites goes to onboarding.
  async function reloadWebsites() {
    if (byId('app').classList.contains('hidden')) return;
    if ((await websites.load()).state === 'empty') showScreen('onboarding-screen');
  }

  // After a reload that followed a renderer crash: the website and screen shown before it.
  function returnToRestoredScreen() {
    const screen = restore;
    restore = null;
    if (!screen) return;
    if (screen.websiteId) websites.select(screen.websiteId);
    navigate(screen.screen);
  }

  // The account has a website now: from the onboarding screen into the app.
  async function enterFromOnboarding() {
    showScreen('app');
    showLoading();
    await websites.load();
    settings.load();
    hideLoading();
  }

  // A website was created in the app (id null when the service did not say which): the list is
  // loaded again with the new website chosen, and the onboarding screen is left as "I'm done,
  // continue" leaves it.
  async function websiteAdded(id) {
    if (id) websites.remember(id);
    if (byId('app').classList.contains('hidden')) await enterFromOnboarding();
    else await websites.load();
  }

  async function checkOnboardingDone() {
    const statusLine = byId('onboard-status');
    setStatus(statusLine, 'Checking...');
    try {
      const result = await invoke('list_websites');
      if (result && Array.isArray(result.data) && result.data.length > 0) {
        toast('Website found!');
        await enterFromOnboarding();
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
    byId('sign-out-dialog').close();
    try {
      await invoke('save_api_key', { key: '' });
    } catch (err) {
      toast('Failed: ' + errorText(err), true);
      return;
    }
    session.resetOnSignOut();
    websites.forget();

    byId('step-apikey').classList.remove('done');
    byId('check-apikey').classList.add('hidden');
    const signIn = byId('btn-signin');
    signIn.classList.remove('hidden');
    resetSignInButton();
    setStatus(byId('auth-status-text'), 'Connect to your account');
    byId('device-code-display').classList.add('hidden');
    byId('btn-continue').disabled = true;
    checkCompanionStep();

    showScreen('setup-screen');
    toast('Signed out');
  }

  return {
    init,
    openClaudeDownload,
    recheckSetup,
    startDeviceAuth,
    cancelDeviceAuth,
    copyDeviceCode,
    saveApiKey,
    enterApp,
    reloadWebsites,
    websiteAdded,
    openOnboarding,
    checkOnboardingDone,
    askSignOut,
    logout,
  };
}
