// Deep links: the command line each link action becomes, and the queue of links the host keeps
// until the page asks for them.
import { bridge, invoke } from './host.js';
import { prefillWhenReady } from './composer.js';

function presentParam(params, name) {
  const value = params[name];
  return typeof value === 'string' && value !== '' ? value : null;
}

// Line breaks and the other control characters (C0, DEL, C1).
const CONTROL_RUNS = /[\u0000-\u001f\u007f-\u009f]+/g;
const UNSAFE_IN_ADDRESS = /[ "\\\u0000-\u001f\u007f-\u009f]/g;

// A link's value between double quotation marks, kept inside them and on one line: backslashes
// and quotation marks are escaped, and each run of control characters becomes one blank.
function quoted(value) {
  return '"' + value.replace(/[\\"]/g, (c) => '\\' + c).replace(CONTROL_RUNS, ' ') + '"';
}

// The page address stands unquoted as one argument: blanks, quotation marks, backslashes and
// control characters are percent-encoded.
function bareAddress(url) {
  return url.replace(UNSAFE_IN_ADDRESS, encodeURIComponent);
}

// The command line for a deep link, or null for an action the page does not know. A link's
// values cannot add a line or an argument; values without those characters go in as received.
export function deepLinkCommand(action, params) {
  if (action === 'generate-article') {
    const query = presentParam(params, 'query') || presentParam(params, 'title');
    const parts = ['/generate-article'];
    if (query) parts.push('query=' + quoted(query));
    for (const name of ['websiteId', 'opportunityId']) {
      const value = presentParam(params, name);
      if (value) parts.push(name + '=' + quoted(value));
    }
    return parts.join(' ');
  }
  if (action === 'rewrite-page') {
    const pageUrl = presentParam(params, 'pageUrl');
    if (!pageUrl) return '/rewrite-page';
    const articleId = presentParam(params, 'articleId');
    return '/rewrite-page ' + bareAddress(pageUrl) + (articleId ? ' articleId=' + quoted(articleId) : '');
  }
  return null;
}

// Takes the host's queued links and turns each into a prefilled command in the chat of `session`.
// Links are taken only once the app is entered (drainPending); signals before that wait for it.
export class DeepLinks {
  appReady = false;
  drainInFlight = false;
  drainAgain = false;

  /**
   * session: the page's ChatSession; navigate: navigation.js; selectWebsite(id): chooses a listed
   * website as the sidebar would (website.js).
   */
  constructor({ session, navigate, selectWebsite }) {
    this.session = session;
    this.navigate = navigate;
    this.selectWebsite = selectWebsite;
  }

  listen() {
    bridge()
      .listen('deep-link-signal', () => {
        if (this.appReady) this.drainFromHost();
      })
      .catch((err) => console.warn('deep-link-signal listener failed:', err));
  }

  drainPending() {
    this.appReady = true;
    return this.drainFromHost();
  }

  // One drain at a time. A signal that comes while a drain runs may announce a link that the
  // running drain already missed, so it is remembered and the queue is drained once more after.
  async drainFromHost() {
    if (this.drainInFlight) {
      this.drainAgain = true;
      return;
    }
    this.drainInFlight = true;
    this.drainAgain = false;
    try {
      const links = await invoke('take_pending_deep_links');
      if (Array.isArray(links)) {
        for (const link of links) {
          if (link && link.action) this.handle(link);
        }
      }
    } catch (err) {
      console.warn('take_pending_deep_links failed:', err);
    } finally {
      this.drainInFlight = false;
    }
    if (this.drainAgain) await this.drainFromHost();
  }

  handle(payload) {
    console.info('[deep-link] handling', payload);
    const params = payload.params && typeof payload.params === 'object' ? payload.params : {};
    const websiteId = presentParam(params, 'websiteId');
    if (websiteId) this.selectWebsite(websiteId);
    const line = deepLinkCommand(payload.action, params);
    if (line === null) {
      console.warn('[deep-link] unknown action:', payload.action);
      return;
    }
    // After the website switch that this link started.
    setTimeout(() => {
      console.info('[deep-link] navigating to chat, cmd=', line);
      this.navigate('chat');
      prefillWhenReady(this.session, line);
    }, 0);
  }
}
