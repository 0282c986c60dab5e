// Start-up: makes the page's one chat session and deep-link queue, lists what markup may call,
// binds the listeners and runs the setup check. The only module that acts when it is loaded.
import { actionClickHandler } from './actions.js';
import { ChatSession } from './chat/session.js';
import { bindComposer, prefillChat, sendFromInput } from './composer.js';
import { DeepLinks } from './deep_links.js';
import { byId } from './dom.js';
import { openServicePath } from './host.js';
import { addCustomSkill, saveClaudeMd, updateApiKey } from './settings.js';
import {
  checkOnboardingDone,
  enterApp,
  init,
  logout,
  openClaudeDownload,
  openOnboarding,
  recheckSetup,
  saveApiKey,
  startDeviceAuth,
} from './setup.js';
import { navigate, onScreenShown } from './shell.js';
import { switchWebsite } from './website.js';

const session = new ChatSession();
const deepLinks = new DeepLinks(session);
const app = { session, deepLinks };
// Exported for the browser tests, which drop its socket as a lost connection would.
export { session };

// data-action name -> what a click on it does (with the element's data-arg).
const ACTIONS = {
  // setup and onboarding
  openClaudeDownload,
  recheckSetup,
  startDeviceAuth,
  saveApiKey,
  enterApp: () => enterApp(app),
  openOnboarding,
  checkOnboardingDone,
  logout: () => logout(app),
  // shell
  navigate,
  openServicePath,
  // chat
  pickDirectory: () => session.pickDirectory(),
  refreshChat: () => session.refresh(),
  prefillChat,
  sendChatFromInput: () => sendFromInput(session),
  // settings
  saveClaudeMd,
  addCustomSkill,
  updateApiKey,
};

onScreenShown('chat', () => session.startIfNeeded());
document.addEventListener('click', actionClickHandler(ACTIONS));
const websiteSelect = byId('website-select');
websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
bindComposer(session);
deepLinks.listen();
init(app);
