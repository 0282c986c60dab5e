// Just enough of a document, a clock, a host bridge and WebSockets to drive the chat client, the
// settings lists and the sign-in in node: the chat, settings and sign-in elements, timers and
// animation frames advanced by hand, host commands answered by the test, and sockets opened,
// failed and fed frames by the test. Drafts are kept in a map of the test's (`drafts`).
import { ChatSession } from '../../ui/chat/session.js';
import { createComposer } from '../../ui/composer.js';
import { ComposerDraft } from '../../ui/composer_draft.js';
import { DeepLinks } from '../../ui/deep_links.js';
import { errorText } from '../../ui/dom.js';
import { createDraftStore } from '../../ui/drafts.js';
import { createNavigation } from '../../ui/navigation.js';
import { toast } from '../../ui/shell.js';
import { createWebsites } from '../../ui/website.js';
import { installPageGlobals, memoryStorage } from './page_globals.mjs';

class FakeElement {
  constructor(tag, id = '') {
    this.tagName = tag.toUpperCase();
    this.id = id;
    this.children = [];
    this.parentNode = null;
    this.classes = new Set();
    this.style = {};
    this.textContent = '';
    this.innerHTML = '';
    this.value = '';
    this.disabled = false;
    this.listeners = {};
    this.attributes = {};
    this.scrollTop = 0;
    this.scrollHeight = 24;
    const classes = this.classes;
    this.classList = {
      add: (...names) => names.forEach((n) => classes.add(n)),
      remove: (...names) => names.forEach((n) => classes.delete(n)),
      contains: (name) => classes.has(name),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
    };
  }
  set className(text) {
    this.classes.clear();
    text.split(' ').filter(Boolean).forEach((n) => this.classes.add(n));
  }
  get className() {
    return [...this.classes].join(' ');
  }
  // Markup set through innerHTML is kept as text, never parsed into nodes.
  get childNodes() {
    return this.children;
  }
  querySelectorAll() {
    return [];
  }
  get isConnected() {
    let node = this;
    while (node.parentNode) node = node.parentNode;
    return node.tagName === 'BODY';
  }
  append(...nodes) {
    for (const node of nodes) {
      node.remove();
      node.parentNode = this;
      this.children.push(node);
    }
  }
  replaceChildren(...nodes) {
    for (const child of [...this.children]) child.remove();
    this.append(...nodes);
  }
  prepend(node) {
    node.remove();
    node.parentNode = this;
    this.children.unshift(node);
  }
  insertBefore(node, ref) {
    node.remove();
    node.parentNode = this;
    // As in a document, no reference node appends.
    if (ref) this.children.splice(this.children.indexOf(ref), 0, node);
    else this.children.push(node);
  }
  remove() {
    if (!this.parentNode) return;
    const siblings = this.parentNode.children;
    siblings.splice(siblings.indexOf(this), 1);
    this.parentNode = null;
  }
  addEventListener(type, handler) {
    (this.listeners[type] ||= []).push(handler);
  }
  dispatchEvent(event) {
    for (const handler of this.listeners[event.type] || []) handler(event);
  }
  setAttribute(name, value) {
    this.attributes[name] = String(value);
  }
  getAttribute(name) {
    return name in this.attributes ? this.attributes[name] : null;
  }
  removeAttribute(name) {
    delete this.attributes[name];
  }
  scrollIntoView() {}
  focus() {
    this.ownerFocus(this);
  }
  setSelectionRange(start, end) {
    this.selectionStart = start;
    this.selectionEnd = end;
  }
  *walk() {
    yield this;
    for (const child of this.children) yield* child.walk();
  }
}

const CHAT_TREE = [
  ['screen-chat', 'section', 'body', ['content-screen', 'active']],
  ['chat-dir-picker', 'div', 'body', []],
  ['dir-recent-list', 'div', 'chat-dir-picker', []],
  ['chat-loading', 'div', 'body', ['hidden']],
  ['chat-loading-status', 'div', 'chat-loading', []],
  ['chat-ui', 'div', 'body', ['hidden', 'centered']],
  ['chat-dir-label', 'span', 'chat-ui', []],
  ['chat-messages', 'div', 'chat-ui', []],
  ['composer-inner', 'div', 'chat-ui', []],
  ['chat-welcome', 'div', 'composer-inner', []],
  ['quick-actions', 'div', 'composer-inner', []],
  ['chat-ended', 'div', 'composer-inner', ['hidden']],
  ['draft-restore', 'div', 'composer-inner', ['hidden']],
  ['cmd-dropdown', 'div', 'composer-inner', []],
  ['cmd-dropdown-items', 'div', 'cmd-dropdown', []],
  ['chat-input', 'textarea', 'composer-inner', []],
  ['chat-input-mirror', 'textarea', 'composer-inner', []],
  ['btn-send', 'button', 'composer-inner', []],
  ['website-select', 'select', 'body', []],
  ['toast', 'div', 'body', ['hidden']],
  ['announce-polite', 'div', 'body', []],
  ['announce-assertive', 'div', 'body', []],
  // The settings screen's lists and editor.
  ['account-info', 'div', 'body', []],
  ['devices-list', 'div', 'body', []],
  ['skills-list', 'div', 'body', []],
  ['setting-claude-md', 'textarea', 'body', []],
  ['claude-md-status', 'p', 'body', []],
  ['save-claude-md', 'button', 'body', ['hidden']],
  ['mcp-servers-list', 'div', 'body', []],
  ['brand-preview', 'div', 'body', []],
  // The sign-in step of the setup screen.
  ['btn-signin', 'button', 'body', []],
  ['auth-status-text', 'span', 'body', []],
  ['device-code-display', 'div', 'body', ['hidden']],
  ['device-code-value', 'span', 'body', []],
];

function fakeDocument() {
  const body = new FakeElement('body', 'body');
  const document = {
    readyState: 'loading',
    activeElement: null,
    body,
    addEventListener() {},
    getElementById: (id) => {
      for (const el of body.walk()) if (el.id === id) return el;
      return null;
    },
    querySelector: () => null,
    querySelectorAll: (selector) => [...body.walk()].filter((el) => el.classes.has(selector.replace(/^\./, ''))),
    createElement: (tag) => withFocus(new FakeElement(tag)),
    createElementNS: (_, tag) => withFocus(new FakeElement(tag)),
  };
  const withFocus = (el) => {
    el.ownerFocus = (target) => (document.activeElement = target);
    return el;
  };
  for (const [id, tag, parent, classes] of CHAT_TREE) {
    const el = withFocus(new FakeElement(tag, id));
    el.classList.add(...classes);
    document.getElementById(parent).append(el);
  }
  const select = document.getElementById('website-select');
  select.options = [];
  return document;
}

// Timers that run only when the test advances the clock; microtasks run between them.
export function fakeClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const add = (fn, ms, repeat) => {
    const id = nextId++;
    timers.set(id, { fn, at: now + Math.max(0, ms || 0), every: repeat ? Math.max(1, ms) : 0 });
    return id;
  };
  return {
    setTimeout: (fn, ms) => add(fn, ms, false),
    setInterval: (fn, ms) => add(fn, ms, true),
    clearTimeout: (id) => timers.delete(id),
    clearInterval: (id) => timers.delete(id),
    // A frame every 16 ms of the clock.
    requestAnimationFrame: (fn) => add(() => fn(now), 16, false),
    cancelAnimationFrame: (id) => timers.delete(id),
    async advance(ms) {
      const end = now + ms;
      await settle();
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at || a[0] - b[0]);
        if (due.length === 0) break;
        const [id, timer] = due[0];
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
        await settle();
      }
      now = end;
    },
  };
}

export async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

export function fakeSockets() {
  const sockets = [];
  class FakeWebSocket {
    static OPEN = 1;
    constructor(url) {
      this.url = url;
      this.readyState = 0;
      this.sent = [];
      sockets.push(this);
    }
    send(text) {
      this.sent.push(JSON.parse(text));
    }
    close() {
      if (this.readyState === 3) return;
      this.readyState = 3;
      this.onclose && this.onclose();
    }
    serverOpen() {
      this.readyState = 1;
      this.onopen();
    }
    serverFail() {
      this.onerror();
      this.close();
    }
    serverSend(frame) {
      this.onmessage({ data: typeof frame === 'string' ? frame : JSON.stringify(frame) });
    }
  }
  return { sockets, FakeWebSocket };
}

// The store's draft commands over a map, for answers that do not give their own.
function draftAnswers(drafts) {
  return {
    save_draft: ({ key, text }) => (text === '' ? drafts.delete(key) : drafts.set(key, text), null),
    get_draft: ({ key }) => drafts.get(key) ?? null,
    list_drafts: ({ prefix }) => [...drafts.keys()].filter((key) => key.startsWith(prefix)),
  };
}

// answers: command name -> function(args) returning a value, a promise, or throwing.
export function fakePage(givenAnswers = {}, storage = {}) {
  const clock = fakeClock();
  const { sockets, FakeWebSocket } = fakeSockets();
  const drafts = new Map();
  const answers = { ...draftAnswers(drafts), ...givenAnswers };
  const calls = [];
  const listeners = {};
  const bridge = {
    serviceOrigin: 'http://127.0.0.1:1',
    invoke: async (name, args) => {
      calls.push({ name, args: JSON.parse(JSON.stringify(args ?? {})) });
      const answer = answers[name];
      if (!answer) throw `not answered in test: ${name}`;
      return answer(args);
    },
    listen: async (event, handler) => {
      listeners[event] = handler;
      return () => {};
    },
    dialog: { open: async () => answers.dialog() },
  };
  const document = fakeDocument();
  const localStorage = memoryStorage(storage);
  installPageGlobals({
    document,
    window: { __VARNO__: bridge },
    localStorage,
    WebSocket: FakeWebSocket,
    setTimeout: clock.setTimeout,
    setInterval: clock.setInterval,
    clearTimeout: clock.clearTimeout,
    clearInterval: clock.clearInterval,
    requestAnimationFrame: clock.requestAnimationFrame,
    cancelAnimationFrame: clock.cancelAnimationFrame,
    console: { info() {}, warn() {}, error() {}, log() {} },
  });
  // The page's one session, composer and deep-link queue, as main.js makes them.
  const navigation = createNavigation();
  const websites = createWebsites();
  const session = new ChatSession({ draft: new ComposerDraft(createDraftStore({ invoke: bridge.invoke, toast, errorText })) });
  const composer = createComposer(session);
  const deepLinks = new DeepLinks({ session, navigate: navigation.navigate, selectWebsite: websites.select });
  navigation.onScreenShown('chat', () => session.startIfNeeded());
  const byId = (id) => document.getElementById(id);
  const visiblePanel = () => ['chat-dir-picker', 'chat-loading', 'chat-ui'].filter((id) => !byId(id).classList.contains('hidden'));
  const openSockets = () => sockets.filter((s) => s.readyState === 1);
  return { session, composer, deepLinks, localStorage, clock, sockets, openSockets, calls, listeners, document, byId, visiblePanel, drafts };
}
