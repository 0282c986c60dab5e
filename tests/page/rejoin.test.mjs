import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JOIN_ANSWER_MS } from '../../ui/chat/session.js';
import { fakePage, settle } from './fake_page.mjs';

const POINTER_KEY = 'varno-chat-session';
const OLD_PORT = 8800;
const NEW_PORT = 8999;

const named = (calls, name) => calls.filter((call) => call.name === name).map((call) => call.args);

// The stored chats: the newest of /p/a first, one of another folder newer still.
const STORED_CHATS = [
  { chatId: 'other', folder: '/p/b', firstLine: 'elsewhere' },
  { chatId: 'old', folder: '/p/a', firstLine: 'hello' },
  { chatId: 'older', folder: '/p/a', firstLine: 'before' },
];
const STORED_MESSAGES = {
  old: [
    { role: 'user', text: 'hello', at: '2026-12-15T10:00:00Z' },
    { role: 'assistant', text: '**hi** there', at: '2026-12-15T10:00:05Z' },
  ],
};

// A page that started a session in /p/a before (its pointer stored), whose host answers the
// port probe with `holder()`.
function restartedPage(holder, pointer = { port: OLD_PORT, folder: '/p/a', chatId: 'old' }) {
  return fakePage(
    {
      probe_chat_port: holder,
      start_channel_session: () => NEW_PORT,
      check_channel_ready: () => true,
      list_chats: () => STORED_CHATS,
      get_chat: ({ chatId }) => ({ chatId, folder: '/p/a', messages: STORED_MESSAGES[chatId] ?? [] }),
    },
    { [POINTER_KEY]: JSON.stringify(pointer) },
  );
}

const messages = (page) => page.byId('chat-messages').children;

test('a created chat is remembered for a later rejoin, and "New chat" forgets it', async () => {
  const page = fakePage({ start_channel_session: () => NEW_PORT, check_channel_ready: () => true });
  page.session.startWithDir('/p/a');
  await page.clock.advance(3000);
  page.sockets[0].serverOpen();
  page.sockets[0].serverSend({ type: 'session:created', chatId: 'c1' });
  assert.deepEqual(JSON.parse(page.localStorage.getItem(POINTER_KEY)), { port: NEW_PORT, folder: '/p/a', chatId: 'c1' });
  page.session.refresh();
  assert.equal(page.localStorage.getItem(POINTER_KEY), null);
});

test('the companion still on the port: joined without a new session or terminal', async () => {
  const page = restartedPage(() => 'companion');
  page.session.startWithDir('/p/a');
  await settle();
  assert.deepEqual(named(page.calls, 'probe_chat_port'), [{ port: OLD_PORT }]);
  assert.equal(page.sockets.length, 1, 'connected at once, with no readiness wait');
  assert.equal(page.sockets[0].url, `ws://127.0.0.1:${OLD_PORT}/ws`);
  page.sockets[0].serverOpen();
  assert.deepEqual(page.sockets[0].sent, [{ type: 'session:join', chatId: 'old' }]);
  page.sockets[0].serverSend({ type: 'session:joined', chatId: 'old', messages: [{ type: 'user', text: 'hello' }] });
  await page.clock.advance(JOIN_ANSWER_MS * 2);
  assert.deepEqual(page.sockets[0].sent, [{ type: 'session:join', chatId: 'old' }], 'no new chat asked for later');
  assert.deepEqual(named(page.calls, 'start_channel_session'), []);
  assert.deepEqual(named(page.calls, 'present_window'), [], 'no terminal opened, none to come back from');
  assert.deepEqual(messages(page).map((m) => m.textContent), ['hello']);
  assert.equal(page.session.chatId, 'old');
});

test('a join the companion refuses or leaves unanswered: a new chat under the folder\'s stored one', async (t) => {
  const cases = [
    ['an error frame', async (page) => page.sockets[0].serverSend({ type: 'error', text: 'No chat with id old.' })],
    ['no answer within 3 s', async (page) => {
      await page.clock.advance(JOIN_ANSWER_MS - 1);
      assert.deepEqual(page.sockets[0].sent.map((f) => f.type), ['session:join'], 'not before 3 s');
      await page.clock.advance(1);
    }],
  ];
  for (const [what, refuse] of cases) {
    await t.test(what, async () => {
      const page = restartedPage(() => 'companion');
      page.session.startWithDir('/p/a');
      await settle();
      page.sockets[0].serverOpen();
      await refuse(page);
      assert.deepEqual(page.sockets[0].sent.map((f) => f.type), ['session:join', 'session:create']);
      page.sockets[0].serverSend({ type: 'session:created', chatId: 'new' });
      await settle();
      assert.deepEqual(named(page.calls, 'get_chat'), [{ chatId: 'old' }]);
      const [earlier] = messages(page);
      assert.equal(earlier.className, 'earlier-chat');
      assert.deepEqual(earlier.children.map((c) => c.className), ['earlier-chat-heading', 'message user', 'message claude']);
      assert.equal(earlier.children[0].textContent, 'Earlier in this folder');
      assert.equal(earlier.children[1].textContent, 'hello');
      assert.equal(earlier.children[2].children[1].innerHTML, '<p><strong>hi</strong> there</p>\n');
      assert.ok(!page.byId('chat-ui').classList.contains('centered'));
      assert.deepEqual(JSON.parse(page.localStorage.getItem(POINTER_KEY)).chatId, 'new');
      // A late answer to the join changes nothing more.
      page.sockets[0].serverSend({ type: 'error', text: 'late' });
      assert.equal(page.sockets[0].sent.length, 2);
    });
  }
});

test('a companion that does not take the connection within 3 s is replaced by a new session', async () => {
  const page = restartedPage(() => 'companion');
  page.session.startWithDir('/p/a');
  await page.clock.advance(JOIN_ANSWER_MS - 1);
  assert.deepEqual(named(page.calls, 'start_channel_session'), []);
  await page.clock.advance(1);
  assert.equal(page.sockets[0].readyState, 3, 'the hanging socket is closed');
  assert.equal(named(page.calls, 'start_channel_session').length, 1);
  await page.clock.advance(3000);
  const socket = page.sockets.at(-1);
  assert.equal(socket.url, `ws://127.0.0.1:${NEW_PORT}/ws`);
  socket.serverOpen();
  assert.deepEqual(socket.sent, [{ type: 'session:create' }]);
  socket.serverSend({ type: 'session:created', chatId: 'new' });
  await settle();
  assert.equal(messages(page)[0].className, 'earlier-chat');
  assert.equal(named(page.calls, 'probe_chat_port').length, 1, 'the gone session is not probed again');
});

test('without the companion on the port the start is as before', async (t) => {
  // [what, the probe's answer, the stored pointer's folder]
  const cases = [
    ['nothing listens', () => 'free', '/p/a'],
    ['another program listens', () => 'other', '/p/a'],
    ['the probe fails', () => Promise.reject('boom'), '/p/a'],
    ['the remembered session is of another folder', () => 'companion', '/p/z'],
  ];
  for (const [what, holder, folder] of cases) {
    await t.test(what, async () => {
      const page = restartedPage(holder, { port: OLD_PORT, folder, chatId: 'old' });
      page.session.startWithDir('/p/a');
      await page.clock.advance(3000);
      assert.equal(named(page.calls, 'start_channel_session').length, 1);
      assert.equal(page.sockets[0].url, `ws://127.0.0.1:${NEW_PORT}/ws`);
      page.sockets[0].serverOpen();
      assert.deepEqual(page.sockets[0].sent, [{ type: 'session:create' }]);
      page.sockets[0].serverSend({ type: 'session:created', chatId: 'new' });
      await settle();
      assert.deepEqual(named(page.calls, 'list_chats'), [], 'no earlier chat shown');
    });
  }
});
