import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

describe('deep links fed to the host', () => {
  let rig;
  before(async () => { rig = await startRig(); });
  after(async () => { await rig?.close(); });

  test('signal a listening page with "deep-link-signal"', async () => {
    await rig.page.evaluate(async () => {
      window.__signals = [];
      await window.__VARNO__.listen('deep-link-signal', (e) => window.__signals.push(e));
    });
    await rig.feedDeepLink('varno://generate-article?query=x&websiteId=w1');
    await rig.page.waitForFunction(() => window.__signals.length === 1);
    assert.deepEqual(await rig.page.evaluate(() => window.__signals),
      [{ event: 'deep-link-signal', payload: null }]);
    assert.deepEqual(rig.events('deep-link-signal'), [{ event: 'deep-link-signal', payload: null }]);
  });
});
