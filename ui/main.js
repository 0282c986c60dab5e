// Start-up: makes each object of the page that holds state, once, giving each what it needs;
// binds the listeners and runs the setup check. The only module that acts when it is loaded.
import { actionClickHandler, pageActions } from './actions.js';
import { createHistory } from './chat/history.js';
import { showStoreNotice } from './chat/history_store.js';
import { ChatSession } from './chat/session.js';
import { createComposer } from './composer.js';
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
import { createNavigation } from './navigation.js';
import { createSettings } from './settings.js';
import { ServiceStatus } from './service_status.js';
import { createSetup } from './setup.js';
import { toast } from './shell.js';
import { bindShortcuts } from './shortcuts.js';
import { createWebsites } from './website.js';

const CONTENT_SCREENS = ['chat', 'insights', 'settings', 'help'];
const drafts = createDraftStore({ invoke, toast, errorText });
const navigation = createNavigation();
const websites = createWebsites();
const session = new ChatSession({
  draft: new ComposerDraft(drafts),
  onReply: replyArrived,
  websiteId: () => websites.chosenId(),
});
const composer = createComposer(session);
const deepLinks = new DeepLinks({ session, navigate: navigation.navigate, selectWebsite: websites.select });
const settings = createSettings({ loadBrandPreview: websites.loadBrandPreview });
const setup = createSetup({
  navigate: navigation.navigate, websites, settings, session, deepLinks,
  // Where a page reloaded after its renderer died returns to, once the app is entered.
  restore: screenToRestore(location.search, CONTENT_SCREENS),
});
const service = new ServiceStatus({ reload: setup.reloadWebsites });
const insights = createInsights({
  invoke, openUrl, toast, errorText, drafts, service,
  // "Write article" does what a generate-article link does.
  openLink: (link) => deepLinks.handle(link),
});
const addWebsite = createAddWebsite({ invoke, errorText, toast, websiteAdded: setup.websiteAdded });
const history = createHistory(session);
const app = { session, deepLinks, navigation, websites, setup, settings, composer, insights, addWebsite, history, service };
// Exported for the browser tests, which drop the session's socket as a lost connection would,
// and for the window bench, which moves between screens.
export { navigation, session };

navigation.onNavigate((screen) => rememberScreen(screen, websites.chosenId()));
navigation.onNavigate((screen) => {
  if (screen === 'chat') chatShown();
});
navigation.onScreenShown('chat', () => session.startIfNeeded());
navigation.onScreenShown('insights', () => insights.show());
websites.onChanged((website) => insights.setWebsite(website));
websites.onListed((listing) => service.listed(listing));
service.listen();
insights.bind();
addWebsite.bind();
history.bind();
const actions = pageActions(app);
document.addEventListener('click', actionClickHandler(actions));
bindShortcuts(app, actions);
const websiteSelect = byId('website-select');
websiteSelect.addEventListener('change', () => websites.switchTo(websiteSelect.value));
composer.bind();
submitOnEnter(byId('api-key-input'), setup.saveApiKey);
submitOnEnter(byId('setting-api-key'), settings.updateApiKey);
deepLinks.listen();
listenForNotificationActions(navigation.navigate);
bindNotificationSwitch();
// Closing the window or reloading writes what is still waiting to be written.
for (const type of ['pagehide', 'beforeunload']) window.addEventListener(type, () => drafts.flush());
setup.init();
showStoreNotice();
