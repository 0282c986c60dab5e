import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

describe('the bridge in the served page', () => {
  let rig;
  before(async () => { rig = await startRig({ serviceOrigin: 'http://127.0.0.1:9' }); });
  after(async () => { await rig?.close(); });

  test('is the first script of the page and carries the service origin', async () => {
    const seen = await rig.page.evaluate(() => ({
      keys: Object.keys(window.__VARNO__).sort(),
      origin: window.__VARNO__.serviceOrigin,
      transportLeft: '__VARNO_TRANSPORT__' in window,
      firstScript: new URL(document.scripts[0].src).pathname === '/__varno/bridge.js',
    }));
    assert.deepEqual(seen, {
      keys: ['dialog', 'invoke', 'listen', 'serviceOrigin'],
      origin: 'http://127.0.0.1:9',
      transportLeft: false,
      firstScript: true,
    });
  });

  test('a command round trip answers the application version', async () => {
    assert.equal(await rig.bridgeCall('get_app_version', {}), '0.5.4');
  });

  test('a failed call rejects with the error string', async () => {
    await assert.rejects(rig.bridgeCall('get_app_version ', {}),
      (err) => err === 'command get_app_version  not found');
    await assert.rejects(rig.bridgeCall('check_channel_ready', { port: 70000 }),
      (err) => typeof err === 'string' && err.includes('port') && err.includes('check_channel_ready'));
  });

  test('platform operations outside the permission table are refused', async () => {
    for (const name of ['window:set_title', 'window:set_size', 'shell:execute']) {
      await assert.rejects(rig.bridgeCall(name, { title: 'x' }),
        (err) => err === `operation ${name} is not allowed`);
    }
  });

  test('answers come back in completion order', async () => {
    // The dialog waits for its answer; a quick command issued after it is answered first.
    const order = await rig.page.evaluate(() => {
      window.__order = [];
      const bridge = window.__VARNO__;
      window.__pick = bridge.dialog.open({ directory: true }).then((p) => window.__order.push(p));
      return bridge.invoke('get_app_version').then((v) => window.__order.push(v)).then(() => window.__order);
    });
    assert.deepEqual(order, ['0.5.4']);
    await rig.answerNextDialog('/tmp/chosen');
    assert.deepEqual(await rig.page.evaluate(() => window.__pick.then(() => window.__order)),
      ['0.5.4', '/tmp/chosen']);
  });

  test('the folder picker answers what the test feeds, null when cancelled', async () => {
    const before = rig.dialogs().length;
    await rig.answerNextDialog(null);
    assert.equal(await rig.page.evaluate(() => window.__VARNO__.dialog.open({ directory: true })), null);
    const asked = rig.dialogs().slice(before);
    assert.deepEqual(asked, [{ dialog: 'open', options: { directory: true } }]);
  });

  test('host events reach every listening page until it unlistens', async () => {
    const listen = () => rig.page.evaluate(async () => {
      window.__signals = [];
      window.__unlisten = await window.__VARNO__.listen('deep-link-signal',
        (e) => window.__signals.push(e));
    });
    await listen();
    const second = await rig.context.newPage();
    await second.goto(rig.url);
    await second.evaluate(async () => {
      window.__signals = [];
      await window.__VARNO__.listen('deep-link-signal', (e) => window.__signals.push(e));
    });

    // From the host side (standard input), then from the page itself.
    await rig.hostCall('event:emit', { event: 'deep-link-signal' });
    await rig.bridgeCall('event:emit', { event: 'other-event', payload: 1 });
    await rig.bridgeCall('event:emit', { event: 'deep-link-signal', payload: null });
    const signals = (p) => p.waitForFunction(() => window.__signals.length >= 2)
      .then(() => p.evaluate(() => window.__signals));
    const expected = [{ event: 'deep-link-signal', payload: null }, { event: 'deep-link-signal', payload: null }];
    assert.deepEqual(await signals(rig.page), expected);
    assert.deepEqual(await signals(second), expected);
    assert.deepEqual(rig.events('other-event'), [{ event: 'other-event', payload: 1 }]);
    await rig.waitForEvent('deep-link-signal', { count: 2 });

    await rig.page.evaluate(() => window.__unlisten());
    await rig.bridgeCall('event:emit', { event: 'deep-link-signal' });
    await second.waitForFunction(() => window.__signals.length === 3);
    assert.equal(await rig.page.evaluate(() => window.__signals.length), 2);
    await second.close();
  });
});

test('a dialog left open when the page goes away does not hold up the exit', async () => {
  const rig = await startRig();
  await rig.page.evaluate(() => { window.__VARNO__.dialog.open({ directory: true }); });
  for (const deadline = Date.now() + 30000; rig.dialogs().length === 0; ) {
    assert.ok(Date.now() < deadline, 'the dialog never opened');
    await new Promise((r) => setTimeout(r, 20));
  }
  await rig.close();
});
