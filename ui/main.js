// Start-up: makes the page's one chat session and deep-link queue, binds the listeners and runs
// the setup check. The only module that acts when it is loaded.
import { actionClickHandler, pageActions } from './actions.js';
import { ChatSession } from './chat/session.js';
import { bindComposer } from './composer.js';
import { DeepLinks } from './deep_links.js';
import { byId, errorText } from './dom.js';
import { invoke, openUrl } from './host.js';
import { createAddWebsite } from './insights/add_website.js';
import { createInsights } from './insights/screen.js';
import { init, websiteAdded } from './setup.js';
import { onScreenShown, toast } from './shell.js';
import { onWebsiteChanged, switchWebsite } from './website.js';

const session = new ChatSession();
const deepLinks = new DeepLinks(session);
const insights = createInsights({
  invoke, openUrl, toast, errorText,
  // "Write article" does what a generate-article link does.
  openLink: (link) => deepLinks.handle(link),
});
const addWebsite = createAddWebsite({ invoke, errorText, toast, websiteAdded });
const app = { session, deepLinks, insights, addWebsite };
// Exported for the browser tests, which drop its socket as a lost connection would.
export { session };

onScreenShown('chat', () => session.startIfNeeded());
onScreenShown('insights', () => insights.show());
onWebsiteChanged((website) => insights.setWebsite(website));
insights.bind();
addWebsite.bind();
document.addEventListener('click', actionClickHandler(pageActions(app)));
const websiteSelect = byId('website-select');
websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
bindComposer(session);
deepLinks.listen();
init(app);
