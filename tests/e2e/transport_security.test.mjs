import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

// Asks the server to open the bridge socket; resolves with the HTTP status it answers.
function upgrade(url, { token, origin, host }) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({
      host: u.hostname,
      port: u.port,
      path: `/__varno/bridge?token=${token}`,
      headers: {
        Host: host ?? u.host,
        Origin: origin ?? u.origin,
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
      },
    });
    req.on('upgrade', (res, socket) => { socket.destroy(); resolve(res.statusCode); });
    req.on('response', (res) => { res.resume(); resolve(res.statusCode); });
    req.on('error', reject);
    req.end();
  });
}

describe('the bridge socket', () => {
  let rig;
  let token;
  before(async () => {
    rig = await startRig();
    token = new URL(rig.url).searchParams.get('token');
  });
  after(async () => { await rig?.close(); });

  test('opens only for the token, the server own host name and the page origin', async () => {
    const port = new URL(rig.url).port;
    const cases = [
      [{ token }, 101],
      [{ token, host: `localhost:${port}`, origin: `http://localhost:${port}` }, 101],
      [{ token: 'wrong' }, 403],
      [{ token: '' }, 403],
      [{ token: token.slice(0, -1) }, 403],
      [{ token, origin: 'http://evil.example' }, 403],
      [{ token, origin: `http://127.0.0.1:${Number(port) + 1}` }, 403],
      [{ token, host: `evil.example:${port}`, origin: `http://evil.example:${port}` }, 403],
    ];
    for (const [request, status] of cases) {
      assert.equal(await upgrade(rig.url, request), status, JSON.stringify(request));
    }
  });

  test('a page with the wrong token gets no bridge answers', async () => {
    const rejected = await rig.page.evaluate((host) => new Promise((resolve) => {
      const ws = new WebSocket(`ws://${host}/__varno/bridge?token=wrong`);
      ws.onopen = () => resolve('opened');
      ws.onclose = () => resolve('closed');
    }), new URL(rig.url).host);
    assert.equal(rejected, 'closed');
  });

  test('pages are not served under a foreign host name', async () => {
    const u = new URL(rig.url);
    const status = await new Promise((resolve, reject) => {
      http.get({ host: u.hostname, port: u.port, path: '/', headers: { Host: 'evil.example' } },
        (res) => { res.resume(); resolve(res.statusCode); }).on('error', reject);
    });
    assert.equal(status, 403);
  });
});
