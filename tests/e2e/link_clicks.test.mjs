import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

// Adds a link to the page, clicks it and tells whether the click's default was cancelled.
async function click(page, href, target = '_blank') {
  return page.evaluate(([h, t]) => {
    const a = document.createElement('a');
    a.href = h;
    if (t) a.target = t;
    const inner = document.createElement('span');
    inner.textContent = 'link';
    a.append(inner);
    document.body.append(a);
    let prevented = null;
    // Registered on window, so it runs after the link-click script's listener on body.
    const seen = (e) => { prevented = e.defaultPrevented; e.preventDefault(); };
    window.addEventListener('click', seen, { once: true });
    inner.click();
    a.remove();
    return prevented;
  }, [href, target]);
}

describe('links in the page', () => {
  let rig;
  before(async () => { rig = await startRig(); });
  after(async () => { await rig?.close(); });

  test('a new-window web link goes to the default handler, other links do not', async () => {
    assert.equal(await click(rig.page, 'file:///etc/hostname'), false);
    assert.equal(await click(rig.page, 'https://example.com/same-window', ''), false);
    assert.equal(await click(rig.page, 'https://example.com/docs?a=1&b=2'), true);
    // Calls go over one socket in order, so nothing before this one reached the opener.
    assert.deepEqual(await rig.waitForCalls('xdg-open'), [['https://example.com/docs?a=1&b=2']]);
  });

  test('"mailto:" followed by a non-word character is refused by the open rule', async () => {
    const before = (await rig.calls()).length;
    assert.equal(await click(rig.page, 'mailto:.someone@example.com'), true);
    await assert.rejects(rig.bridgeCall('shell:open', { path: 'mailto:.someone@example.com' }),
      (err) => typeof err === 'string' && err.includes('open rule'));
    assert.equal(await click(rig.page, 'mailto:someone@example.com'), true);
    const calls = await rig.waitForCalls('xdg-open', { count: before + 1 });
    assert.deepEqual(calls.slice(before), [['mailto:someone@example.com']]);
    assert.ok(rig.consoleMessages().some((m) => m.text.includes('[open]') && m.text.includes('open rule')));
  });
});
