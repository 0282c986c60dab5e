// Start-up: makes the page's one chat session and deep-link queue, binds the listeners and runs
// the setup check. The only module that acts when it is loaded.
import { actionClickHandler, pageActions } from './actions.js';
import { ChatSession } from './chat/session.js';
import { bindComposer } from './composer.js';
import { DeepLinks } from './deep_links.js';
import { byId } from './dom.js';
import { init } from './setup.js';
import { onScreenShown } from './shell.js';
import { switchWebsite } from './website.js';

const session = new ChatSession();
const deepLinks = new DeepLinks(session);
const app = { session, deepLinks };
// Exported for the browser tests, which drop its socket as a lost connection would.
export { session };

onScreenShown('chat', () => session.startIfNeeded());
document.addEventListener('click', actionClickHandler(pageActions(app)));
const websiteSelect = byId('website-select');
websiteSelect.addEventListener('change', () => switchWebsite(websiteSelect.value));
bindComposer(session);
deepLinks.listen();
init(app);
