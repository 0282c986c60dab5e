// Start-up, the setup wizard, device sign-in, the manual key, onboarding and sign-out.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  advanceUntil, eventually, pollRequests, settingsFile, shownScreens, startSession, textOf,
  waitForScreen, waitForText,
} from './app_session.mjs';

const CLOCK = { time: new Date('2025-01-01T10:00:00Z') };

async function withSession(options, body) {
  const session = await startSession(options);
  try {
    await body(session);
    assert.deepEqual(session.rig.pageErrors(), []);
  } finally {
    await session.close();
  }
}

async function stepState(page) {
  return page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).classList.contains('hidden');
    const text = (id) => document.getElementById(id).textContent;
    return {
      claudeDone: document.getElementById('step-claude').classList.contains('done'),
      claudeStatus: text('claude-status-text'),
      installShown: shown('btn-install-claude'),
      recheckShown: shown('btn-recheck-claude'),
      claudeCheck: shown('check-claude'),
      keyDone: document.getElementById('step-apikey').classList.contains('done'),
      authStatus: text('auth-status-text'),
      signInShown: shown('btn-signin'),
      signInEnabled: !document.getElementById('btn-signin').disabled,
      signInLabel: text('btn-signin'),
      keyCheck: shown('check-apikey'),
      codeShown: shown('device-code-display'),
      continueEnabled: !document.getElementById('btn-continue').disabled,
    };
  });
}

const FRESH_STEP_2 = {
  keyDone: false, authStatus: 'Connect to your account', signInShown: true, signInEnabled: true,
  signInLabel: 'Sign in', keyCheck: false, codeShown: false, continueEnabled: false,
};

describe('page shell', { timeout: 300000 }, () => {
  test('a second toast replaces the first at once and goes when the first one\'s 3000 ms are up', async () => {
    await withSession({ clock: CLOCK }, async ({ page }) => {
      await waitForScreen(page, 'setup-screen');
      await page.clock.pauseAt(new Date('2025-01-01T11:00:00Z'));
      const toastState = () => page.$eval('#toast', (t) => [t.textContent, t.style.background, !t.classList.contains('hidden')]);
      await page.evaluate(async () => (await import('./shell.js')).toast('first'));
      assert.deepEqual(await toastState(), ['first', 'var(--ink)', true]);
      await page.clock.runFor(1000);
      await page.evaluate(async () => (await import('./shell.js')).toast('<b>second</b>', true));
      assert.deepEqual(await toastState(), ['<b>second</b>', 'var(--bad)', true]);
      assert.equal(await page.locator('#toast b').count(), 0);
      await page.clock.runFor(1999);
      assert.equal((await toastState())[2], true);
      await page.clock.runFor(1);
      assert.equal((await toastState())[2], false);
    });
  });
});

describe('setup screen', { timeout: 300000 }, () => {
  test('a fresh start without Claude Code shows both steps open, and Re-check keeps saying so', async () => {
    await withSession({}, async ({ rig, page, mock }) => {
      await waitForScreen(page, 'setup-screen');
      await eventually(() => textOf(page, '#app-version'), (t) => t.startsWith('v0.5.4'), { what: 'the version label' });
      assert.deepEqual(await stepState(page), {
        claudeDone: false, claudeStatus: 'Not detected — install it, then click Re-check',
        installShown: true, recheckShown: true, claudeCheck: false, ...FRESH_STEP_2,
      });
      await rig.screenshot('setup-screen');

      await page.click('#btn-recheck-claude');
      await waitForText(page, '#claude-status-text', 'Still not detected — restart Varno after installing');
      await waitForText(page, '#btn-recheck-claude', 'Re-check');
      assert.equal(await page.isEnabled('#btn-recheck-claude'), true);

      // Each opener runs in its own process: the second click waits for the first's record,
      // so the records keep the order of the clicks.
      await page.click('#btn-install-claude');
      await rig.waitForCalls('xdg-open', { count: 1 });
      await page.click('text=Need help?');
      const opened = (await rig.waitForCalls('xdg-open', { count: 2 })).map((c) => c[0]);
      assert.match(opened[0], /^https:\/\//);
      assert.equal(opened[1], `${mock.origin}/contact`);
    });
  });

  test('a key pasted by hand is stored trimmed; with Claude Code present "Get Started" opens', async () => {
    await withSession({ claude: true }, async ({ rig, page }) => {
      await waitForScreen(page, 'setup-screen');
      // The setup screen shows from the first paint, before the setup check has answered.
      await waitForText(page, '#claude-status-text', 'Installed and ready');
      await page.click('summary');
      await page.fill('#api-key-input', '  vrn_pasted_key  ');
      await page.click('.manual-key button');
      await waitForText(page, '#toast', 'API key saved');
      assert.equal(await settingsFile(rig.home), 'api_key = "vrn_pasted_key"\n');
      assert.equal(await page.inputValue('#api-key-input'), '  vrn_pasted_key  ');
      const state = await stepState(page);
      assert.deepEqual([state.claudeDone, state.keyDone, state.authStatus, state.signInShown, state.continueEnabled],
        [true, true, 'Connected', false, true]);
      await page.click('#btn-continue');
      await waitForScreen(page, 'app');
    });
  });

  test('a sign-in that ends while the window is not focused is notified, its click showing the setup screen', async () => {
    for (const focused of [false, true]) {
      await withSession({ claude: true, mockArgs: ['--approve-after', '1'], clock: CLOCK }, async ({ rig, page, mock }) => {
        await waitForScreen(page, 'setup-screen');
        // The browser's page stands for the window, whose focus is the test's to say.
        await page.evaluate((f) => { document.hasFocus = () => f; }, focused);
        await page.click('#btn-signin');
        await advanceUntil(page, async () => (await textOf(page, '#toast')) === 'Connected to Varno!',
          { progress: () => pollRequests(mock) });
        // The bridge prints notifications in the order they were asked for: the test's own comes last.
        await rig.bridgeCall('notify', { title: 'Varno', body: 'marker', action: 'show-setup' });
        const all = await eventually(() => rig.notifications(), (n) => n.at(-1)?.body === 'marker', { what: 'the marker' });
        const expected = focused ? [] : [{ title: 'Varno', body: 'Connected to Varno!', action: 'show-setup' }];
        assert.deepEqual(all.slice(0, -1), expected, focused ? 'focused' : 'not focused');
      });
    }
  });

  test('device sign-in approved after some polls stores the key and enters the remembered website', async () => {
    await withSession({ claude: true, mockArgs: ['--approve-after', '3'], clock: CLOCK }, async ({ rig, page, mock }) => {
      await waitForScreen(page, 'setup-screen');
      await page.evaluate(() => localStorage.setItem('varno-last-website', 'w2'));
      await page.click('#btn-signin');
      await waitForText(page, '#auth-status-text', 'Approve in your browser...');
      assert.equal(await textOf(page, '#device-code-value'), 'DEMO-0001');
      const state = await stepState(page);
      assert.deepEqual([state.codeShown, state.signInEnabled, state.signInLabel], [true, false, 'Waiting...']);
      const [open] = await rig.waitForCalls('xdg-open');
      assert.deepEqual(open, [`${mock.origin}/auth/device?code=DEMO-0001`]);

      await advanceUntil(page, async () => (await textOf(page, '#toast')) === 'Connected to Varno!',
        { progress: () => pollRequests(mock) });
      assert.equal(await pollRequests(mock), 4);
      assert.equal(await settingsFile(rig.home), 'api_key = "vrn_demo_key_DEMO-0001"\n');
      const after = await stepState(page);
      assert.deepEqual([after.keyDone, after.authStatus, after.signInShown, after.codeShown, after.continueEnabled],
        [true, 'Connected', false, false, true]);

      await page.click('#btn-continue');
      await waitForScreen(page, 'app');
      await eventually(() => page.$$eval('#website-select option', (os) => os.map((o) => [o.value, o.textContent])),
        (options) => options.length === 4, { what: 'the website list' });
      assert.deepEqual(await page.$$eval('#website-select option', (os) => os.map((o) => [o.value, o.textContent])), [
        ['', 'Select website...'], ['w1', 'Acme'], ['w2', 'Globex Blog'], ['w3', 'https://initech.example'],
      ]);
      assert.equal(await page.inputValue('#website-select'), 'w2');
      assert.equal(await page.evaluate(() => localStorage.getItem('varno-last-website')), 'w2');
      assert.equal(await page.isHidden('#loading-overlay'), true);
      await rig.screenshot('main-app');
    });
  });

  test('sign-in failures each end with their own text', async () => {
    const cases = [
      { name: 'expired', rules: { path: '/api/auth/device/poll', json: { status: 'expired' } },
        status: 'Code expired. Try again.', codeShown: false },
      { name: 'no code', rules: { path: '/api/auth/device', json: {} },
        status: 'Could not create auth code. Use manual API key below.', codeShown: false },
      ...[
        'mailto:a@b.c?subject=report&amp;attach=/root/.ssh/id_rsa',
        'mailto:a@b.c?subject=report&AMP;attachment=file:///etc/shadow',
      ].map((verifyUrl) => ({
        name: `verifyUrl ${verifyUrl}`, rules: { path: '/api/auth/device', json: { code: 'AB-13', verifyUrl } },
        status: `Refusing to open "${verifyUrl}": mail links that attach files are not opened`, codeShown: false,
      })),
      { name: 'no verifyUrl', rules: { path: '/api/auth/device', json: { code: 'AB-12' } },
        status: 'Approve in your browser...', codeShown: true, opens: '/auth/device?code=AB-12' },
    ];
    await withSession({ claude: true, clock: CLOCK }, async ({ rig, page, mock }) => {
      for (const c of cases) {
        await mock.reset();
        await mock.script(c.rules);
        await page.click('#btn-signin');
        if (c.name === 'expired') {
          await advanceUntil(page, async () => (await textOf(page, '#auth-status-text')) === c.status,
            { progress: () => pollRequests(mock) });
        }
        await waitForText(page, '#auth-status-text', c.status);
        const state = await stepState(page);
        assert.equal(state.codeShown, c.codeShown, c.name);
        if (c.opens) {
          const calls = await rig.waitForCalls('xdg-open', { count: 2 });
          assert.equal(calls.at(-1)[0], mock.origin + c.opens, c.name);
        } else {
          assert.deepEqual([state.signInEnabled, state.signInLabel], [true, 'Sign in'], c.name);
        }
      }
      // One address opened by the expired sign-in, one by the last: the refused ones never were.
      assert.equal((await rig.calls('xdg-open')).length, 2);
    });
  });

  test('Copy code puts the code on the clipboard; Cancel stops the wait and puts back Sign in', async () => {
    await withSession({ claude: true, clock: CLOCK }, async ({ rig, page, mock }) => {
      await waitForScreen(page, 'setup-screen');
      await rig.context.grantPermissions(['clipboard-read', 'clipboard-write']);
      await page.click('#btn-signin');
      await waitForText(page, '#auth-status-text', 'Approve in your browser...');
      await advanceUntil(page, async () => (await pollRequests(mock)) >= 2, { progress: () => pollRequests(mock) });
      await rig.screenshot('sign-in-wait');

      await page.getByRole('button', { name: 'Copy code' }).click();
      await waitForText(page, '#toast', 'Code copied');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'DEMO-0001');

      await page.getByRole('button', { name: 'Cancel' }).click();
      const polls = await pollRequests(mock);
      assert.deepEqual(await stepState(page), { claudeDone: true, claudeStatus: 'Installed and ready', installShown: false,
        recheckShown: false, claudeCheck: true, ...FRESH_STEP_2 });
      await page.clock.runFor(20000);
      await rig.bridgeCall('check_setup', {});
      assert.equal(await pollRequests(mock), polls, 'no poll after Cancel');
      assert.equal((await stepState(page)).signInLabel, 'Sign in');

      // Signing in again starts a fresh wait.
      await page.click('#btn-signin');
      await waitForText(page, '#auth-status-text', 'Approve in your browser...');
      await advanceUntil(page, async () => (await pollRequests(mock)) > polls, { progress: () => pollRequests(mock) });
    });
  });

  test('sign-in gives up after 150 polls, failed polls included, and leaves the code shown', async () => {
    await withSession({ claude: true, clock: CLOCK }, async ({ page, mock }) => {
      await mock.script([
        { path: '/api/auth/device/poll', json: { status: 'pending' } },
        { path: '/api/auth/device/poll', status: 502, body: '<html>Bad gateway</html>', contentType: 'text/html', times: 3 },
      ]);
      await page.click('#btn-signin');
      await waitForText(page, '#auth-status-text', 'Approve in your browser...');
      await advanceUntil(page, async () => (await pollRequests(mock)) >= 150, { progress: () => pollRequests(mock) });
      await waitForText(page, '#auth-status-text', 'Timed out. Try again.');
      await page.clock.runFor(20000);
      assert.equal(await pollRequests(mock), 150);
      const state = await stepState(page);
      assert.deepEqual([state.codeShown, state.signInEnabled, state.signInLabel, state.keyDone], [true, true, 'Sign in', false]);
    });
  });
});

describe('onboarding and sign-out', { timeout: 300000 }, () => {
  test('an account without websites is sent to onboarding, which reports and then finds one', async () => {
    const rules = [{ path: '/api/v1/websites', method: 'GET', json: { data: [] } }];
    await withSession({ claude: true, apiKey: 'vrn_k', rules }, async ({ rig, page, mock }) => {
      await waitForScreen(page, 'onboarding-screen');
      const host = new URL(mock.origin).host;
      assert.match(await textOf(page, '#onboarding-screen .setup-subtitle:not(#onboard-status)'), new RegExp(`^Complete the onboarding on ${host.replace(/\./g, '\\.')} to configure`));

      await page.click('text=I\'m done, continue');
      await waitForText(page, '#onboard-status', `No website found yet. Add one on ${host}/dashboard first.`);

      await mock.script({ path: '/api/v1/websites', method: 'GET', status: 403, json: { error: 'Forbidden <b>scope</b>' } });
      await page.click('text=I\'m done, continue');
      await waitForText(page, '#onboard-status', 'Forbidden <b>scope</b>. Make sure your API key has the right permissions.');

      await page.click(`text=Set up on ${host}`);
      assert.deepEqual((await rig.waitForCalls('xdg-open')).at(-1), [`${mock.origin}/dashboard`]);
      assert.equal(await textOf(page, '#onboard-status'), 'Complete the setup in your browser, then click "I\'m done, continue"');

      await mock.reset();
      await page.click('text=I\'m done, continue');
      await waitForScreen(page, 'app');
      await waitForText(page, '#toast', 'Website found!');
      await eventually(() => page.inputValue('#website-select'), (v) => v === 'w1', { what: 'the first website chosen' });
    });
  });

  test('sign-out clears the key and the remembered website and resets step 2 only', async () => {
    await withSession({ claude: true, apiKey: 'vrn_k' }, async ({ rig, page }) => {
      await waitForScreen(page, 'app');
      await eventually(() => page.evaluate(() => localStorage.getItem('varno-last-website')), (v) => v === 'w1',
        { what: 'the remembered website' });
      // Asked first: Cancel keeps everything.
      const dialog = page.locator('#sign-out-dialog');
      await page.click('.sidebar-logout');
      assert.equal(await dialog.evaluate((d) => d.open), true);
      assert.equal(await dialog.locator('p').textContent(), 'Sign out of Varno? The chat session ends.');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
      await rig.screenshot('sign-out-dialog');
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await dialog.evaluate((d) => d.open), false);
      assert.deepEqual(await shownScreens(page), ['app']);
      assert.equal(await settingsFile(rig.home), 'api_key = "vrn_k"\n');

      await page.click('.sidebar-logout');
      await dialog.getByRole('button', { name: 'Sign out' }).click();
      await waitForScreen(page, 'setup-screen');
      assert.equal(await dialog.evaluate((d) => d.open), false);
      await waitForText(page, '#toast', 'Signed out');
      assert.equal(await settingsFile(rig.home), 'api_key = ""\n');
      assert.equal((await rig.hostCall('check_setup', {})).api_key_configured, false);
      assert.equal(await page.evaluate(() => localStorage.getItem('varno-last-website')), null);
      const state = await stepState(page);
      const step2 = Object.fromEntries(Object.keys(FRESH_STEP_2).map((k) => [k, state[k]]));
      assert.deepEqual(step2, FRESH_STEP_2);
      assert.deepEqual([state.claudeDone, state.claudeStatus, state.claudeCheck], [true, 'Installed and ready', true]);
      // The website list keeps its content until the next entry.
      assert.equal(await page.locator('#website-select option').count(), 4);
    });
  });
});
