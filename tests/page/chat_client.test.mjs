import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendChatBubble, typingIndicator } from '../../ui/chat/view.js';
import { prefillWhenReady } from '../../ui/composer.js';
import { fakePage, settle } from './fake_page.mjs';

const HOST_PORT = 8999;

function hostAnswers(overrides = {}) {
  return {
    get_home_dir: () => '/home/u',
    ensure_dir: () => null,
    start_channel_session: () => HOST_PORT,
    check_channel_ready: () => true,
    store_chat_message: () => ({ id: 1, at: 0 }),
    present_window: () => null,
    ...overrides,
  };
}

const named = (calls, name) => calls.filter((call) => call.name === name);

// Runs a start up to the socket being created: first readiness check after 2000 ms, socket 1000 ms later.
async function reachSocket(page) {
  await page.clock.advance(3000);
}

async function openChat(page, chatId = 'c1') {
  await reachSocket(page);
  const socket = page.sockets.at(-1);
  socket.serverOpen();
  socket.serverSend({ type: 'session:created', chatId });
  return socket;
}

test('a first start creates ~/varno, records it and opens a chat on the port the host chose', async () => {
  const page = fakePage(hostAnswers());
  page.session.startIfNeeded();
  await settle();
  assert.deepEqual(page.visiblePanel(), ['chat-loading']);
  assert.deepEqual(named(page.calls, 'ensure_dir')[0].args, { path: '/home/u/varno' });
  assert.equal(page.localStorage.getItem('varno-recent-dirs'), '["/home/u/varno"]');
  const { port, workingDir } = named(page.calls, 'start_channel_session')[0].args;
  assert.ok(port >= 8787 && port <= 8886, `port ${port}`);
  assert.equal(workingDir, '/home/u/varno');

  assert.deepEqual(named(page.calls, 'present_window'), [], 'not while the channel is not ready');
  await page.clock.advance(2000);
  assert.deepEqual(named(page.calls, 'check_channel_ready')[0].args, { port: HOST_PORT });
  assert.equal(named(page.calls, 'present_window').length, 1, 'the window back in front of the terminal');
  assert.equal(page.byId('chat-loading-status').textContent, 'Opening WebSocket...');
  await page.clock.advance(1000);
  const socket = page.sockets[0];
  assert.equal(socket.url, `ws://127.0.0.1:${HOST_PORT}/ws`);
  socket.serverOpen();
  assert.deepEqual(socket.sent, [{ type: 'session:create' }]);
  socket.serverSend({ type: 'session:created', chatId: 'c1' });
  assert.deepEqual(page.visiblePanel(), ['chat-ui']);
  assert.ok(page.byId('chat-ui').classList.contains('centered'));
  assert.equal(page.byId('chat-dir-label').textContent, 'varno');
  assert.equal(page.document.activeElement, page.byId('chat-input'));
});

test('start requests that overlap never leave two sessions or sockets in use', async (t) => {
  await t.test('requests for the folder of a running start join it', async () => {
    const page = fakePage(hostAnswers(), { 'varno-recent-dirs': '["/p"]' });
    page.session.startWithDir('/p');
    await page.clock.advance(500);
    page.session.startIfNeeded();
    page.session.startWithDir('/p');
    await openChat(page);
    assert.equal(named(page.calls, 'start_channel_session').length, 1);
    assert.equal(page.sockets.length, 1);
  });

  await t.test('choosing the open session\'s folder again reuses it', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/p');
    await openChat(page);
    appendChatBubble('kept', 'user');
    page.session.startWithDir('/p');
    await page.clock.advance(10000);
    assert.equal(named(page.calls, 'start_channel_session').length, 1);
    assert.equal(page.sockets.length, 1);
    assert.equal(page.session.chatId, 'c1');
    assert.equal(page.byId('chat-messages').children.length, 1);
    assert.deepEqual(page.visiblePanel(), ['chat-ui']);
  });

  await t.test('another folder replaces the running start', async () => {
    let port = 9000;
    const page = fakePage(hostAnswers({ start_channel_session: () => port++ }));
    page.session.startWithDir('/a');
    await page.clock.advance(2500);
    page.session.startWithDir('/b');
    await page.clock.advance(10000);
    assert.deepEqual(page.sockets.map((s) => s.url), ['ws://127.0.0.1:9001/ws']);
  });

  await t.test('"New chat" stops a running start', async () => {
    const page = fakePage(hostAnswers({ check_channel_ready: () => false }));
    page.session.startWithDir('/a');
    await page.clock.advance(4000);
    page.session.refresh();
    page.session.startWithDir('/b');
    await page.clock.advance(2000);
    assert.equal(named(page.calls, 'check_channel_ready').length, 3, 'only the new start checks');
    page.session.refresh();
    await page.clock.advance(10000);
    assert.equal(page.sockets.length, 0);
    assert.deepEqual(page.visiblePanel(), ['chat-dir-picker']);
  });

  await t.test('sign-out stops pending socket retries', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/a');
    await reachSocket(page);
    page.sockets[0].serverFail();
    page.session.resetOnSignOut();
    await page.clock.advance(10000);
    assert.equal(page.sockets.length, 1);
  });
});

test('a port another program holds makes the start try up to 5 other ports of the range', async (t) => {
  // The host refuses the first `taken` ports it is asked for, each with the exact text.
  const portsTaken = (taken, text = (port) => `Port ${port} is in use by another program`) =>
    hostAnswers({
      start_channel_session: ({ port }) => (taken-- > 0 ? Promise.reject(text(port)) : port),
    });
  const requested = (page) => named(page.calls, 'start_channel_session').map((call) => call.args.port);
  const distinctInRange = (ports) => {
    assert.equal(new Set(ports).size, ports.length, `ports ${ports}`);
    for (const port of ports) assert.ok(port >= 8787 && port <= 8886, `port ${port}`);
  };

  await t.test('the first free one is used', async () => {
    const page = fakePage(portsTaken(2));
    page.session.startWithDir('/a');
    await openChat(page);
    const ports = requested(page);
    assert.equal(ports.length, 3);
    distinctInRange(ports);
    assert.equal(page.sockets[0].url, `ws://127.0.0.1:${ports[2]}/ws`);
    assert.deepEqual(page.visiblePanel(), ['chat-ui']);
  });

  await t.test('six ports taken end in the last refusal', async () => {
    const page = fakePage(portsTaken(100));
    await page.session.startWithDir('/a');
    const ports = requested(page);
    assert.equal(ports.length, 6);
    distinctInRange(ports);
    assert.equal(page.byId('chat-loading-status').textContent,
      `Failed: Port ${ports[5]} is in use by another program`);
    assert.equal(page.sockets.length, 0);
  });

  await t.test('any other failure is not retried', async () => {
    for (const text of [() => 'Varno CLI not found. Install it first.',
      () => 'Port 1 is in use by another program', (port) => `Port ${port} is in use by another program.`]) {
      const page = fakePage(portsTaken(1, text));
      await page.session.startWithDir('/a');
      assert.equal(requested(page).length, 1);
      assert.equal(page.byId('chat-loading-status').textContent, 'Failed: ' + text(requested(page)[0]));
    }
  });
});

// The start panel stops showing progress once a start has failed.
const failed = (page) => page.byId('chat-loading').classList.contains('failed');

test('start failures end in their status texts', async (t) => {
  await t.test('the host refuses', async () => {
    const page = fakePage(hostAnswers({ start_channel_session: () => Promise.reject('no terminal') }));
    await page.session.startWithDir('/a');
    assert.equal(page.byId('chat-loading-status').textContent, 'Failed: no terminal');
    assert.deepEqual(page.visiblePanel(), ['chat-loading']);
    assert.ok(failed(page));
    // A start from the folder choice shows progress again.
    page.session.refresh();
    page.session.startWithDir('/a');
    assert.equal(page.byId('chat-loading-status').textContent, 'Starting your AI assistant...');
    assert.ok(!failed(page));
  });

  await t.test('60 readiness checks, 2000 ms apart', async () => {
    const page = fakePage(hostAnswers({ check_channel_ready: () => false }));
    page.session.startWithDir('/a');
    await page.clock.advance(2000);
    assert.equal(page.byId('chat-loading-status').textContent, 'Almost ready...');
    assert.ok(!failed(page));
    await page.clock.advance(118000);
    assert.equal(named(page.calls, 'check_channel_ready').length, 60);
    assert.equal(page.byId('chat-loading-status').textContent, 'Could not connect. Try clicking "New chat" to retry.');
    assert.ok(failed(page));
    assert.equal(page.sockets.length, 0);
  });

  await t.test('five socket attempts, 2000 ms apart', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/a');
    await reachSocket(page);
    for (let attempt = 1; attempt <= 5; attempt++) {
      assert.equal(page.sockets.length, attempt);
      page.sockets.at(-1).serverFail();
      await page.clock.advance(2000);
    }
    assert.equal(page.sockets.length, 5);
    assert.equal(page.byId('chat-loading-status').textContent, 'Connection failed. Click "New chat" to retry.');
    assert.ok(failed(page));
    // A failed attempt is no ended chat.
    assert.ok(page.byId('chat-ended').classList.contains('hidden'));
  });
});

test('an error on an open socket reconnects and asks for a chat again', async () => {
  const page = fakePage(hostAnswers());
  page.session.startWithDir('/a');
  const first = await openChat(page);
  page.byId('chat-ui').classList.remove('centered');
  first.serverFail();
  assert.equal(page.session.started, false);
  assert.ok(!page.byId('chat-ended').classList.contains('hidden'), 'the end is said');
  await page.clock.advance(2000);
  const second = page.sockets[1];
  second.serverOpen();
  assert.deepEqual(second.sent, [{ type: 'session:create' }]);
  second.serverSend({ type: 'session:created', chatId: 'c2' });
  assert.ok(page.byId('chat-ui').classList.contains('centered'));
  assert.ok(page.byId('chat-ended').classList.contains('hidden'), 'the new chat is not ended');
  assert.equal(page.openSockets().length, 1);
});

test('"session:joined" shows the history', async (t) => {
  for (const [name, messages, centered] of [
    ['with messages, out of centred mode', [{ type: 'user', text: 'hi <b>' }, { type: 'assistant', text: '**yo**' }], false],
    ['empty, still centred', [], true],
  ]) {
    await t.test(name, async () => {
      const page = fakePage(hostAnswers());
      page.session.startWithDir('/a');
      await reachSocket(page);
      page.sockets[0].serverOpen();
      page.sockets[0].serverSend({ type: 'session:joined', chatId: 'c9', messages });
      const bubbles = page.byId('chat-messages').children;
      assert.deepEqual(bubbles.map((b) => b.className), messages.map((m) => 'message ' + (m.type === 'user' ? 'user' : 'claude')));
      if (messages.length) {
        assert.equal(bubbles[0].textContent, 'hi <b>');
        assert.equal(bubbles[1].children[1].innerHTML, '<p><strong>yo</strong></p>\n');
      }
      assert.equal(page.byId('chat-ui').classList.contains('centered'), centered);
      assert.equal(page.session.chatId, 'c9');
    });
  }
});

test('sending from the input', async (t) => {
  await t.test('without an open chat the text stays and the user is told', async () => {
    const page = fakePage(hostAnswers());
    page.byId('chat-input').value = '  hello  ';
    page.composer.sendFromInput();
    assert.equal(page.byId('chat-input').value, '  hello  ');
    assert.ok(!page.byId('toast').classList.contains('hidden'));
    assert.match(page.byId('toast').textContent, /not connected/);
  });

  await t.test('before "session:created" the text stays as well', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/a');
    await reachSocket(page);
    page.sockets[0].serverOpen();
    page.byId('chat-input').value = 'early';
    page.composer.sendFromInput();
    assert.equal(page.byId('chat-input').value, 'early');
    assert.deepEqual(page.sockets[0].sent, [{ type: 'session:create' }]);
  });

  await t.test('a message goes out, then the reply ends the busy state', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/a');
    const socket = await openChat(page);
    const input = page.byId('chat-input');
    input.value = ' line 1\nline 2 ';
    page.composer.sendFromInput();
    assert.equal(input.value, '');
    assert.deepEqual(socket.sent.at(-1), { type: 'message', text: 'line 1\nline 2' });
    assert.ok(page.byId('btn-send').disabled);
    const list = page.byId('chat-messages');
    assert.deepEqual(list.children.map((c) => c.className), ['message user', 'typing-indicator']);
    assert.equal(list.children[0].textContent, 'line 1\nline 2');

    input.value = 'while busy';
    page.composer.sendFromInput();
    assert.equal(input.value, 'while busy');
    assert.equal(socket.sent.length, 2);

    list.append(typingIndicator());
    socket.serverSend({ type: 'reply', text: '# Done' });
    assert.deepEqual(list.children.map((c) => c.className), ['message user', 'message claude']);
    assert.equal(list.children[1].children[1].innerHTML, '<h1>Done</h1>\n');
    assert.equal(page.byId('btn-send').disabled, false);

    await page.clock.advance(200);
    assert.equal(page.byId('chat-welcome'), null);
    assert.ok(!page.byId('chat-ui').classList.contains('centered'));
  });

  await t.test('white space only is not sent', async () => {
    const page = fakePage(hostAnswers());
    page.byId('chat-input').value = ' \n ';
    page.composer.sendFromInput();
    assert.ok(page.byId('toast').classList.contains('hidden'));
  });

  await t.test('frames that are not JSON or of other types change nothing', async () => {
    const page = fakePage(hostAnswers());
    page.session.startWithDir('/a');
    const socket = await openChat(page);
    socket.serverSend('{not json');
    socket.serverSend({ type: 'sessions:list', sessions: [] });
    socket.serverSend({ type: 'reply-ish', text: 'x' });
    assert.equal(page.byId('chat-messages').children.length, 0);
  });
});

test('each sent message and each reply go to History beside the chat', async (t) => {
  await t.test('in the order they came, with the chat and its folder, never holding up the send', async () => {
    const writes = [];
    const pending = [];
    const page = fakePage(hostAnswers({
      store_chat_message: (args) => {
        writes.push(args);
        return new Promise((resolve) => pending.push(resolve));
      },
    }));
    page.session.startWithDir('/a/site');
    const socket = await openChat(page, 'c7');
    page.byId('chat-input').value = 'hello';
    page.composer.sendFromInput();
    assert.deepEqual(socket.sent.at(-1), { type: 'message', text: 'hello' });
    socket.serverSend({ type: 'reply', text: '**hi**' });
    await settle();
    assert.equal(page.byId('chat-messages').children.length, 2, 'the reply is shown while the store is busy');
    assert.deepEqual(writes, [{ chatId: 'c7', folder: '/a/site', role: 'user', text: 'hello' }]);
    pending[0]({ id: 1, at: 1 });
    await settle();
    assert.deepEqual(writes.at(-1), { chatId: 'c7', folder: '/a/site', role: 'assistant', text: '**hi**' });
    assert.equal(writes.length, 2);
  });

  await t.test('a failed write is told and the chat goes on', async () => {
    const refusal = 'Could not save to History: No space left on device (os error 28)';
    const writes = [];
    const page = fakePage(hostAnswers({
      store_chat_message: (args) => {
        writes.push(args.role);
        throw refusal;
      },
    }));
    page.session.startWithDir('/a');
    const socket = await openChat(page);
    page.byId('chat-input').value = 'first';
    page.composer.sendFromInput();
    await settle();
    assert.equal(page.byId('toast').textContent, refusal);
    assert.ok(!page.byId('toast').classList.contains('hidden'));
    socket.serverSend({ type: 'reply', text: 'answer' });
    page.byId('chat-input').value = 'second';
    page.composer.sendFromInput();
    await settle();
    assert.deepEqual(socket.sent.slice(1).map((frame) => frame.text), ['first', 'second']);
    assert.deepEqual(writes, ['user', 'assistant', 'user'], 'each later message is still written');
  });
});

test('"New chat" returns to the folder choice with the welcome block back', async () => {
  const page = fakePage(hostAnswers(), { 'varno-recent-dirs': '["/x/one","/x/two/"]' });
  page.session.startWithDir('/x/one');
  const socket = await openChat(page);
  page.byId('chat-input').value = 'hi';
  page.composer.sendFromInput();
  await page.clock.advance(1000);
  assert.equal(page.byId('chat-welcome'), null);
  page.session.refresh();
  assert.equal(socket.readyState, 3);
  assert.deepEqual(page.visiblePanel(), ['chat-dir-picker']);
  assert.ok(page.byId('chat-ui').classList.contains('centered'));
  assert.equal(page.byId('chat-messages').children.length, 0);
  const composer = page.byId('composer-inner').children.map((c) => c.id);
  assert.deepEqual(composer.slice(0, 2), ['chat-welcome', 'quick-actions']);
  const recent = page.byId('dir-recent-list').children.map((b) => b.children[1].textContent);
  assert.deepEqual(recent, ['one', '/x/two/']);
  assert.equal(page.session.workingDir, null);
});

test('deep links', async (t) => {
  await t.test('a link queued before entry is prefilled once the chat is created', async () => {
    const queue = [{ action: 'generate-article', params: { query: 'best "crm"', websiteId: 'w2' }, url: 'varno://x' }];
    const page = fakePage(hostAnswers({ take_pending_deep_links: () => queue.splice(0) }));
    const select = page.byId('website-select');
    select.options = [{ value: '' }, { value: 'w1' }, { value: 'w2' }];
    select.value = 'w1';
    const changes = [];
    select.addEventListener('change', () => changes.push(select.value));

    page.listenersReady = page.deepLinks.listen();
    await settle();
    page.listeners['deep-link-signal']({ event: 'deep-link-signal', payload: null });
    await settle();
    assert.equal(named(page.calls, 'take_pending_deep_links').length, 0, 'ignored before the app is entered');

    page.deepLinks.drainPending();
    await settle();
    assert.deepEqual(changes, ['w2']);
    await openChat(page);
    assert.equal(page.byId('chat-input').value, '');
    await page.clock.advance(500);
    assert.equal(page.byId('chat-input').value, '/generate-article query="best \\"crm\\"" websiteId="w2"');
  });

  await t.test('a signal during a drain drains again afterwards', async () => {
    let release;
    const answers = [
      () => new Promise((resolve) => (release = () => resolve([]))),
      () => [{ action: 'rewrite-page', params: { pageUrl: 'https://e.com/p' } }],
    ];
    const page = fakePage(hostAnswers({ take_pending_deep_links: () => answers.shift()() }));
    page.deepLinks.listen();
    page.deepLinks.drainPending();
    await settle();
    page.listeners['deep-link-signal']({});
    page.listeners['deep-link-signal']({});
    await settle();
    assert.equal(named(page.calls, 'take_pending_deep_links').length, 1);
    release();
    await settle();
    assert.equal(named(page.calls, 'take_pending_deep_links').length, 2);
    await openChat(page);
    await page.clock.advance(500);
    assert.equal(page.byId('chat-input').value, '/rewrite-page https://e.com/p');
  });

  await t.test('a failed drain and payloads without action are survived', async () => {
    const answers = [() => Promise.reject('boom'), () => [null, {}, { action: 'unknown', params: { websiteId: 'w1' } }]];
    const page = fakePage(hostAnswers({ take_pending_deep_links: () => answers.shift()() }));
    page.deepLinks.drainPending();
    await settle();
    assert.equal(page.deepLinks.drainInFlight, false);
    page.deepLinks.drainFromHost();
    await page.clock.advance(31000);
    assert.equal(page.sockets.length, 0, 'unknown actions do not open the chat');
  });

  // Each way a start fails; the line waits in the input for the chat a retry opens.
  const FAILED_STARTS = [
    {
      name: 'no companion tool',
      answers: { start_channel_session: () => Promise.reject('Varno CLI not found. Install it first.') },
      companionMissing: true,
    },
    {
      name: 'another failure of the host',
      answers: { start_channel_session: () => Promise.reject('Varno CLI not found') },
      companionMissing: false,
    },
    // Two minutes of readiness checks: far past the 30 s a prefill once waited.
    { name: 'never ready', answers: { check_channel_ready: () => false }, companionMissing: false },
    {
      name: 'every socket attempt fails',
      answers: {},
      failSockets: true,
      companionMissing: false,
    },
  ];
  for (const c of FAILED_STARTS) {
    await t.test(`a prefill waiting for a failed start goes into the input unsent: ${c.name}`, async () => {
      const page = fakePage(hostAnswers(c.answers));
      page.session.startWithDir('/a');
      prefillWhenReady(page.session, '/generate-article query="crm"');
      for (let step = 0; step < 130 && !failed(page); step++) {
        await page.clock.advance(1000);
        if (c.failSockets && page.sockets.at(-1)?.readyState === 0) page.sockets.at(-1).serverFail();
      }
      assert.ok(failed(page), 'the start failed');
      await page.clock.advance(500);
      assert.equal(page.byId('chat-input').value, '/generate-article query="crm"');
      assert.deepEqual(page.sockets.flatMap((socket) => socket.sent), []);
      assert.equal(page.byId('chat-loading').classList.contains('companion-missing'), c.companionMissing);
    });
  }

  await t.test('a prefill for a chat that never opens is dropped after 30 s', async () => {
    const page = fakePage(hostAnswers({ check_channel_ready: () => false }));
    prefillWhenReady(page.session, '/x');
    await page.clock.advance(30000);
    page.session.chatId = 'late';
    await page.clock.advance(5000);
    assert.equal(page.byId('chat-input').value, '');
  });
});
