import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createSetup } from '../../ui/setup.js';
import { fakePage } from './fake_page.mjs';

// The table of mail links the host's tests read too.
const { attaching: ATTACHING, harmless: HARMLESS } = JSON.parse(
  readFileSync(new URL('../cases/mail_links.json', import.meta.url), 'utf8'),
);

// Clicks Sign in with the service answering this address, and lets the page act on the answer.
async function signInWith(verifyUrl) {
  const page = fakePage({ create_device_code: () => ({ code: 'AB-12', verifyUrl }), open_url: () => null });
  createSetup({}).startDeviceAuth();
  await page.clock.advance(0);
  return page;
}

test('a sign-in address that would attach a file is refused as the host refuses it: nothing opened, no code', async (t) => {
  for (const address of ATTACHING) {
    await t.test(address, async () => {
      const page = await signInWith(address);
      assert.deepEqual(page.calls.map((c) => c.name), ['create_device_code']);
      assert.equal(page.byId('auth-status-text').textContent,
        `Refusing to open "${address}": mail links that attach files are not opened`);
      assert.equal(page.byId('device-code-display').classList.contains('hidden'), true);
      assert.equal(page.byId('btn-signin').disabled, false);
      assert.equal(page.byId('btn-signin').textContent, 'Sign in');
    });
  }
});

test('any other sign-in address is opened as received', async (t) => {
  for (const address of HARMLESS) {
    await t.test(address, async () => {
      const page = await signInWith(address);
      assert.deepEqual(page.calls.slice(0, 2), [{ name: 'create_device_code', args: {} }, { name: 'open_url', args: { url: address } }]);
      assert.equal(page.byId('auth-status-text').textContent, 'Approve in your browser...');
      assert.equal(page.byId('device-code-value').textContent, 'AB-12');
    });
  }
});

test('Cancel during the wait stops the polling and puts back the Sign in button', async () => {
  const page = fakePage({
    create_device_code: () => ({ code: 'AB-12', verifyUrl: 'https://example.com/device' }),
    open_url: () => null,
    poll_device_code: () => ({ status: 'pending' }),
  });
  // The sign-in needs nothing else of the page.
  const setup = createSetup({});
  setup.startDeviceAuth();
  await page.clock.advance(4000);
  const polls = () => page.calls.filter((c) => c.name === 'poll_device_code').length;
  assert.equal(polls(), 2);

  setup.cancelDeviceAuth();
  await page.clock.advance(60000);
  assert.equal(polls(), 2, 'no poll after Cancel');
  assert.equal(page.byId('device-code-display').classList.contains('hidden'), true);
  assert.equal(page.byId('auth-status-text').textContent, 'Connect to your account');
  assert.equal(page.byId('btn-signin').disabled, false);
  assert.equal(page.byId('btn-signin').textContent, 'Sign in');

  // A sign-in begun again polls as the first did.
  setup.startDeviceAuth();
  await page.clock.advance(2000);
  assert.equal(polls(), 3);
  assert.equal(page.byId('btn-signin').textContent, 'Waiting...');
});
