// A chat start on a port that another program holds: the page moves on to other ports of its
// range, up to five, and the other program keeps its port. Real timers.
import assert from 'node:assert/strict';
import { connect, createServer } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { pickChannelPort, pickOtherChannelPort } from '../../ui/chat/session.js';
import { startChatRig } from './chat_rig.mjs';

const START_TIMEOUT = 30000;

// A plain local server on the port, in this process.
async function holdPort(port) {
  const server = createServer((socket) => socket.end());
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}

const answers = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => resolve(true));
    socket.once('error', () => resolve(false));
    socket.once('connect', () => socket.destroy());
  });

// The ports the page asks for, in order, while its Math.random always answers `random`.
function portsTried(random, count) {
  const ports = [pickChannelPort(random)];
  while (ports.length < count) ports.push(pickOtherChannelPort(ports, random));
  return ports;
}

// Holds the six ports the page will try for some `random`; other chats running at the same time
// may hold ports of the range, so a `random` whose ports are not all free is passed over.
async function holdSixPorts() {
  for (;;) {
    const random = Math.random();
    const ports = portsTried(random, 6);
    const held = new Map();
    try {
      for (const port of ports) held.set(port, await holdPort(port));
      return { random, ports, held };
    } catch {
      for (const server of held.values()) server.close();
    }
  }
}

describe('chat start on ports other programs hold', { timeout: 180000 }, () => {
  let random;
  let ports;
  let held = new Map();
  let chat;
  let page;
  const status = () => page.locator('#chat-loading-status');

  before(async () => {
    ({ random, ports, held } = await holdSixPorts());
    chat = await startChatRig();
    page = chat.page;
    await page.addInitScript((value) => {
      Math.random = () => value;
    }, random);
  });
  after(async () => {
    await chat?.close();
    for (const server of held.values()) server.close();
  });

  test('six ports taken: the start fails with the last refusal and opens no terminal', async () => {
    await chat.rig.open();
    await page.locator('#chat-loading-status', { hasText: /^Failed/ }).waitFor({ timeout: START_TIMEOUT });
    assert.equal(await status().textContent(), `Failed: Port ${ports[5]} is in use by another program`);
    assert.equal(await chat.sessionsStarted(), 0);
    // The failure offers the way on, as every failed start does.
    const panel = page.locator('#chat-loading');
    assert.ok(await panel.locator('.spinner').isHidden(), 'no spinner');
    assert.ok(await panel.getByRole('button', { name: 'New chat' }).isVisible());
    for (const port of ports) assert.ok(await answers(port), `the server on ${port} survives`);
    await chat.rig.screenshot('chat-ports-taken');
  });

  test('with two ports taken, Chat starts the session on the third', async () => {
    for (const port of ports.slice(2)) {
      await new Promise((resolve) => held.get(port).close(resolve));
      held.delete(port);
    }
    await page.locator('.nav-item[data-screen="chat"]').click();
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });
    const terminals = await chat.rig.calls('x-terminal-emulator');
    assert.equal(terminals.length, 1);
    assert.match(terminals[0].at(-1), new RegExp(` claude --port ${ports[2]} --no-browser;`));
    for (const port of ports.slice(0, 2)) assert.ok(await answers(port), `the server on ${port} survives`);
  });
});
