// The chat session: starting the host's channel session for a project folder, the socket to it,
// and the chat it holds. One ChatSession serves the page.
//
// Start requests can overlap: entering the app, the Chat item and a deep link may all ask while a
// start (up to two minutes) is running. A request for the folder of the running start joins it;
// any other request, "New chat" and sign-out make it stale. Every start, socket retry and chat
// animation timer joins the round of starts it began in (`starts`) and stops once that is stale,
// and socket callbacks act only for the socket that is still `ws`. So at most one start runs, at
// most one socket is open, and only one session is asked for per folder choice.
//
// The page remembers the session it started (chat_pointer.js). A later start in that folder first
// asks the host what holds its port: while the companion still listens there, the page connects
// without a new session and asks to join the chat; when the companion does not know the chat (an
// `error` frame) or does not answer within 3 s, it asks for a new chat and shows the folder's
// last stored chat above it. A companion that has not even taken the connection by then is
// treated as gone: the session is started anew, which ends it.
import { COMPANION_MISSING } from '../companion.js';
import { errorText, sleep, textOf } from '../dom.js';
import { bridge, invoke } from '../host.js';
import { latestOnly } from '../latest_only.js';
import { CHANNEL_PORT_COUNT, CHANNEL_PORT_FIRST } from '../shared_constants.js';
import { announce, toast } from '../shell.js';
import { forgetChatPointer, readChatPointer, saveChatPointer } from './chat_pointer.js';
import { readStoredChat, storeChatMessage } from './history_store.js';
import { recentDirs, saveChatDir } from './recent_dirs.js';
import {
  appendChatBubble,
  clearConversation,
  removeTypingIndicators,
  setChatStatus,
  setSendDisabled,
  showChatEnded,
  showChatPanel,
  showCompanionMissing,
  showCreatedChat,
  showEarlierChat,
  showFolderChoice,
  showJoinedChat,
  showRecentDirs,
  showSentMessage,
  transitionToChat,
} from './view.js';

const READY_CHECK_LIMIT = 60;
const READY_CHECK_INTERVAL_MS = 2000;
const SOCKET_OPEN_DELAY_MS = 1000;
const SOCKET_ATTEMPT_LIMIT = 5;
const SOCKET_RETRY_MS = 2000;
export const JOIN_ANSWER_MS = 3000;

// Ports tried after the first one when the host finds each taken by another program.
const OTHER_PORT_LIMIT = 5;

export function pickChannelPort(random) {
  return CHANNEL_PORT_FIRST + Math.floor(random * CHANNEL_PORT_COUNT);
}

// A port of the range that is not in `tried`.
export function pickOtherChannelPort(tried, random) {
  const left = [];
  for (let port = CHANNEL_PORT_FIRST; port < CHANNEL_PORT_FIRST + CHANNEL_PORT_COUNT; port++) {
    if (!tried.includes(port)) left.push(port);
  }
  return left[Math.floor(random * left.length)];
}

// The host's answer when a program other than the companion holds the port.
const isPortTaken = (err, port) => errorText(err) === `Port ${port} is in use by another program`;

export class ChatSession {
  port = CHANNEL_PORT_FIRST;
  started = false; // the socket opened and has not closed since
  ws = null;
  chatId = null;
  busy = false; // a message went out and its reply has not come
  workingDir = null; // the folder chosen for the chat
  dir = null; // the folder of the host's running channel session
  starts = latestOnly();
  runningStart = null; // { dir, done } while a start has not yet opened its socket or given up
  historyWrites = Promise.resolve(); // the last message handed to the store
  joining = null; // { chatId, timer } from asking to rejoin a chat until it is answered
  showEarlier = false; // the next created chat shows the folder's last stored chat above it
  failed = false; // the last start ended in an error, and nothing has been started or chosen since

  /**
   * draft: the composer's text per folder (composer_draft.js), when the page keeps it.
   * onReply: called with each reply's bubble once it is shown.
   * websiteId(): the website chosen in the sidebar (website.js), kept with each message.
   */
  constructor({ draft = null, onReply = () => {}, websiteId = () => null } = {}) {
    this.draft = draft;
    this.onReply = onReply;
    this.websiteId = websiteId;
  }

  async startIfNeeded() {
    let dir = this.workingDir || recentDirs()[0] || null;
    if (!dir) {
      try {
        dir = (await invoke('get_home_dir')) + '/varno';
        await invoke('ensure_dir', { path: dir });
      } catch (_) {
        return;
      }
      saveChatDir(dir);
    }
    await this.startWithDir(dir);
  }

  async pickDirectory() {
    let dir;
    try {
      dir = await bridge().dialog.open({ directory: true, multiple: false });
    } catch (err) {
      toast('Failed to pick directory: ' + errorText(err), true);
      return;
    }
    if (typeof dir !== 'string' || dir === '') return;
    this.workingDir = dir;
    saveChatDir(dir);
    this.startWithDir(dir);
  }

  startWithDir(dir) {
    this.draft?.enterFolder(dir);
    this.workingDir = dir;
    showChatPanel('chat-loading');
    if (this.started && this.socketOpen() && this.dir === dir) {
      showChatPanel('chat-ui');
      return Promise.resolve();
    }
    if (this.runningStart && this.runningStart.dir === dir) return this.runningStart.done;

    this.forgetSocket();
    this.chatId = null;
    this.setBusy(false);
    clearConversation();
    const start = { dir };
    start.done = this.runStart(dir, this.starts.join()).finally(() => {
      if (this.runningStart === start) this.runningStart = null;
    });
    this.runningStart = start;
    return start.done;
  }

  // A new session in `dir`, as "New chat" and then choosing that folder start one.
  startNewChat(dir) {
    this.refresh();
    saveChatDir(dir);
    return this.startWithDir(dir);
  }

  // "New chat": back to the folder choice, with no session.
  refresh() {
    forgetChatPointer();
    this.forgetSocket();
    this.setBusy(false);
    this.chatId = null;
    this.workingDir = null;
    this.dir = null;
    showFolderChoice();
    showRecentDirs(recentDirs(), (dir) => this.startWithDir(dir));
  }

  resetOnSignOut() {
    forgetChatPointer();
    this.forgetSocket();
    this.workingDir = null;
    this.dir = null;
  }

  isOpen() {
    return this.socketOpen() && this.chatId !== null;
  }

  // Answers whether the message went out, so that the composer keeps text that did not.
  send(text) {
    if (!this.isOpen() || this.busy) return false;
    this.setBusy(true);
    showSentMessage(text);
    const stale = this.starts.join();
    transitionToChat(() => !stale());
    this.ws.send(JSON.stringify({ type: 'message', text }));
    this.keepInHistory('user', text);
    return true;
  }

  // Hands a message of the open chat to the store beside the chat, never in its way. Writes go
  // one after another, so that the store sees the messages in the order they came.
  keepInHistory(role, text) {
    if (this.chatId === null) return;
    const message = { chatId: String(this.chatId), folder: this.dir, role, text: textOf(text) };
    const websiteId = this.websiteId();
    if (websiteId) message.websiteId = websiteId;
    this.historyWrites = this.historyWrites.then(() => storeChatMessage(message));
  }

  // Reads the open chat back from the store once the writes before have landed; null for a chat
  // that is not kept there.
  storedChat() {
    if (this.chatId === null) return null;
    const chatId = String(this.chatId);
    return async () => {
      await this.historyWrites;
      return readStoredChat(chatId);
    };
  }

  socketOpen() {
    return this.ws !== null && this.ws.readyState === WebSocket.OPEN;
  }

  setBusy(busy) {
    this.busy = busy;
    setSendDisabled(busy);
  }

  // Makes every running start, pending socket retry and chat timer stale, and closes the socket.
  forgetSocket() {
    this.starts.drop();
    this.failed = false;
    this.runningStart = null;
    this.stopJoining();
    this.showEarlier = false;
    if (this.ws) this.ws.close();
    this.ws = null;
    this.started = false;
  }

  async runStart(dir, stale) {
    setChatStatus('Starting your AI assistant...');
    if (await this.rejoin(dir, stale)) return;
    const tried = [pickChannelPort(Math.random())];
    let port;
    for (;;) {
      const requested = tried.at(-1);
      try {
        port = await invoke('start_channel_session', { port: requested, workingDir: dir });
        if (!Number.isInteger(port)) port = requested;
        break;
      } catch (err) {
        if (stale()) return;
        if (!isPortTaken(err, requested) || tried.length > OTHER_PORT_LIMIT) {
          this.failStart('Failed: ' + errorText(err));
          if (errorText(err) === COMPANION_MISSING) showCompanionMissing();
          return;
        }
        tried.push(pickOtherChannelPort(tried, Math.random()));
      }
    }
    if (stale()) return;
    this.port = port;
    this.dir = dir;
    setChatStatus('Starting your AI assistant...');

    let ready = false;
    for (let check = 0; check < READY_CHECK_LIMIT && !ready; check++) {
      await sleep(READY_CHECK_INTERVAL_MS);
      if (stale()) return;
      try {
        ready = (await invoke('check_channel_ready', { port: this.port })) === true;
      } catch (_) {
        ready = false;
      }
      if (stale()) return;
      if (!ready) setChatStatus('Almost ready...');
    }
    if (!ready) {
      this.failStart('Could not connect. Try clicking "New chat" to retry.');
      return;
    }
    // The session's terminal took the keyboard; the message input gets it back once the chat opens.
    invoke('present_window').catch(() => {});
    setChatStatus('Opening WebSocket...');
    await sleep(SOCKET_OPEN_DELAY_MS);
    if (stale()) return;
    await this.connect(this.port);
  }

  // The start ends in `text`; a prefill waiting for it goes into the composer (composer.js).
  failStart(text) {
    setChatStatus(text, true);
    this.failed = true;
  }

  // Connects to the session this page started in `dir` when its companion still listens on its
  // port. Answers false when a session must be started instead.
  async rejoin(dir, stale) {
    const pointer = readChatPointer();
    if (!pointer || pointer.folder !== dir) return false;
    let holder = null;
    try {
      holder = await invoke('probe_chat_port', { port: pointer.port });
    } catch (_) {
      // Unknown: started as if nothing listened.
    }
    if (stale()) return true;
    if (holder !== 'companion') return false;
    this.port = pointer.port;
    this.dir = dir;
    this.joining = { chatId: pointer.chatId, timer: setTimeout(() => this.joinUnanswered(), JOIN_ANSWER_MS) };
    await this.connect(this.port);
    return true;
  }

  joinUnanswered() {
    if (!this.joining) return;
    if (this.socketOpen()) {
      this.joinRefused(this.ws);
      return;
    }
    const dir = this.dir;
    forgetChatPointer();
    this.forgetSocket();
    this.startWithDir(dir);
    this.showEarlier = true;
  }

  stopJoining() {
    if (this.joining) clearTimeout(this.joining.timer);
    this.joining = null;
  }

  // The companion does not have the chat: a new one, with the folder's stored chat shown above.
  joinRefused(ws) {
    this.stopJoining();
    this.showEarlier = true;
    ws.send(JSON.stringify({ type: 'session:create' }));
  }

  async showEarlierChat(dir) {
    const stale = this.starts.join();
    const current = this.chatId;
    try {
      const chats = await invoke('list_chats', {});
      const earlier = Array.isArray(chats) && chats.find((chat) => chat && chat.folder === dir && chat.chatId !== current);
      if (!earlier) return;
      const chat = await invoke('get_chat', { chatId: earlier.chatId });
      if (!stale() && chat && Array.isArray(chat.messages)) showEarlierChat(chat.messages);
    } catch (err) {
      console.warn('the earlier chat could not be read:', err);
    }
  }

  // Resolves once the socket has opened, the attempts are used up, or the attempt became stale.
  connect(port) {
    return new Promise((settle) => this.openSocket(port, 1, this.starts.join(), settle));
  }

  openSocket(port, attempt, stale, settle) {
    setChatStatus('Connecting...');
    const ws = new WebSocket('ws://127.0.0.1:' + port + '/ws');
    this.ws = ws;
    ws.onopen = () => {
      if (ws !== this.ws) return;
      console.info('[ws] connected');
      this.started = true;
      const join = this.joining && { type: 'session:join', chatId: this.joining.chatId };
      ws.send(JSON.stringify(join || { type: 'session:create' }));
      settle();
    };
    ws.onerror = () => {
      if (ws !== this.ws) return;
      console.info('[ws] error, attempt', attempt);
      if (attempt >= SOCKET_ATTEMPT_LIMIT) {
        this.failStart('Connection failed. Click "New chat" to retry.');
        settle();
        return;
      }
      setTimeout(() => {
        if (stale() || ws !== this.ws) return settle();
        ws.close();
        this.openSocket(port, attempt + 1, stale, settle);
      }, SOCKET_RETRY_MS);
    };
    ws.onclose = () => {
      if (ws !== this.ws) return;
      console.info('[ws] closed');
      // A socket that never opened is a failed attempt, which the start panel reports.
      if (this.started) showChatEnded(true);
      this.started = false;
      // No reply can come on a closed socket.
      removeTypingIndicators();
      this.setBusy(false);
    };
    ws.onmessage = (event) => {
      if (ws === this.ws) this.handleFrame(event.data);
    };
  }

  handleFrame(data) {
    let frame;
    try {
      frame = JSON.parse(data);
    } catch (_) {
      return;
    }
    if (!frame || typeof frame !== 'object') return;
    console.info('[ws]', frame.type, frame);
    if (frame.type === 'session:created') {
      this.chatId = frame.chatId === undefined ? null : frame.chatId;
      showCreatedChat(this.workingDir, this.storedChat());
      if (typeof this.chatId === 'string') saveChatPointer({ port: this.port, folder: this.dir, chatId: this.chatId });
      if (this.showEarlier) {
        this.showEarlier = false;
        this.showEarlierChat(this.dir);
      }
    } else if (frame.type === 'session:joined') {
      this.stopJoining();
      this.chatId = frame.chatId === undefined ? null : frame.chatId;
      showJoinedChat(Array.isArray(frame.messages) ? frame.messages : [], this.storedChat());
    } else if (frame.type === 'error' && this.joining) {
      this.joinRefused(this.ws);
    } else if (frame.type === 'reply') {
      removeTypingIndicators();
      const bubble = appendChatBubble(frame.text, 'assistant');
      this.setBusy(false);
      // The log itself is silent: reading each reply whole would drown everything else.
      announce('Varno replied');
      this.keepInHistory('assistant', frame.text);
      this.onReply(bubble);
    }
  }
}
