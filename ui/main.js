// Start-up: makes the page's one chat session and deep-link queue, binds the listeners and runs
// the setup check. The only module that acts when it is loaded.
import { actionClickHandler, pageActions } from './actions.js';
import { createHistory } from './chat/history.js';
import { showStoreNotice } from './chat/history_store.js';
import { ChatSession } from './chat/session.js';
import { bindComposer } from './composer.js';
import { ComposerDraft } from './composer_draft.js';
import { DeepLinks } from './deep_links.js';
import { byId, errorText } from './dom.js';
import { invoke, openUrl } from './host.js';
import { createDraftStore } from './drafts.js';
import { createAddWebsite } from './insights/add_website.js';
import { createInsights } from './insights/screen.js';
import { submitOnEnter } from './keys.js';
import { bindNotificationSwitch, chatShown, listenForNotificationActions, replyArrived } from './notifications.js';
import { rememberScreen, screenToRestore } from './last_screen.js';
import { updateApiKey } from './settings.js';
import { ServiceStatus } from './service_status.js';
import { init, reloadWebsites, saveApiKey, websiteAdded } from './setup.js';
import { onNavigate, onScreenShown, toast } from './shell.js';
import { bindShortcuts } from './shortcuts.js';
import { chosenWebsiteId, onWebsiteChanged, onWebsitesListed, switchWebsite } from './website.js';

const drafts = createDraftStore({ invoke, toast, errorText });
const session = new ChatSession({ draft: new ComposerDraft(drafts), onReply: replyArrived });
const deepLinks = new DeepLinks(session);
const service = new ServiceStatus({ reload: reloadWebsites });
const insights = createInsights({
  invoke, openUrl, toast, errorText, drafts, service,
  // "Write article" does what a generate-article link does.
  openLink: (link) => deepLinks.handle(link),
});
const addWebsite = createAddWebsite({ invoke, errorText, toast, websiteAdded });
const CONTENT_SCREENS = ['chat', 'insights', 'settings', 'help'];
const history = createHistory(session);
const app = {
  session, deepLinks, insights, addWebsite, history, service,
  // Where a page reloaded after its renderer died returns to, once the app is entered.
  restore: screenToRestore(location.search, CONTENT_SCREENS),
};
// Exported for the browser tests, which drop its socket as a lost connection would.
export { session };

onNavigate((screen) => rememberScreen(screen, chosenWebsiteId()));
onNavigate((screen) => {
  if (screen === 'chat') chatShown();
});
onScreenShown('chat', () => session.startIfNeeded());
onScreenShown('insights', () => insights.show());
onWebsiteChanged((website) => insights.setWebsite(website));
onWebsitesListed((listing) => service.listed(listing));
service.listen();
insights.bind();
addWebsite.bind();
history.bind();
const actions = pageActions(app);
document.addEventListener('click', actionClickHandler(actions));
bindShortcuts(app, actions);
const websiteSelect = byId('website-select');
websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
bindComposer(session);
submitOnEnter(byId('api-key-input'), saveApiKey);
submitOnEnter(byId('setting-api-key'), updateApiKey);
deepLinks.listen();
listenForNotificationActions();
bindNotificationSwitch();
// Closing the window or reloading writes what is still waiting to be written.
for (const type of ['pagehide', 'beforeunload']) window.addEventListener(type, () => drafts.flush());
init(app);
showStoreNotice();
