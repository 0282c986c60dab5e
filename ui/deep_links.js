// Deep links: the command line each link action becomes, and the queue of links the host keeps
// until the page asks for them.
import { bridge, invoke } from './host.js';
import { prefillWhenReady } from './composer.js';
import { navigate } from './shell.js';
import { selectWebsite } from './website.js';

function presentParam(params, name) {
  const value = params[name];
  return typeof value === 'string' && value !== '' ? value : null;
}

// The command line for a deep link, or null for an action the page does not know. Ids and the
// page address go in as received; only the query has its double quotation marks escaped.
export function deepLinkCommand(action, params) {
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

// Takes the host's queued links and turns each into a prefilled command in the chat of `session`.
// Links are taken only once the app is entered (drainPending); signals before that wait for it.
export class DeepLinks {
  appReady = false;
  drainInFlight = false;
  drainAgain = false;

  constructor(session) {
    this.session = session;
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
    if (websiteId) selectWebsite(websiteId);
    const line = deepLinkCommand(payload.action, params);
    if (line === null) {
      console.warn('[deep-link] unknown action:', payload.action);
      return;
    }
    // After the website switch that this link started.
    setTimeout(() => {
      console.info('[deep-link] navigating to chat, cmd=', line);
      navigate('chat');
      prefillWhenReady(this.session, line);
    }, 0);
  }
}
