// The page follows the desktop's colour scheme: a change of the preference restyles the open
// page without reloading it, and the loading overlay and the toasts read well in both schemes.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { assertNoSeriousAxeFindings, COLOR_SCHEMES } from './a11y_checks.mjs';
import { startSession, waitForScreen } from './app_session.mjs';

// Relative luminance (WCAG) of an opaque computed colour, "rgb(r, g, b)".
function luminance(css) {
  const channels = css.match(/^rgb\((\d+), (\d+), (\d+)\)$/);
  assert.ok(channels, `an opaque colour: ${css}`);
  const [r, g, b] = channels.slice(1).map((c) => {
    const s = Number(c) / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

// What the setup screen draws: luminance of its surfaces and heading, and the logo's content.
async function setupLook(page) {
  const look = await page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return {
      dark: matchMedia('(prefers-color-scheme: dark)').matches,
      backdrop: style('#setup-screen').backgroundColor,
      card: style('.setup-card').backgroundColor,
      heading: style('.setup-card h1').color,
      logo: style('.setup-logo').content,
      loadedOnce: window.loadedOnce === true,
    };
  });
  for (const key of ['backdrop', 'card', 'heading']) look[key] = luminance(look[key]);
  return look;
}

// The toast's text against its fill, in each scheme.
async function toastContrast(page) {
  const ratios = {};
  for (const colorScheme of COLOR_SCHEMES) {
    await page.emulateMedia({ colorScheme });
    const [fill, text] = await page.$eval('#toast', (t) => [getComputedStyle(t).backgroundColor, getComputedStyle(t).color]);
    ratios[colorScheme] = contrast(fill, text);
  }
  return ratios;
}

describe('colour scheme', { timeout: 120000 }, () => {
  test('a change of the preference restyles the open page at once, without a reload', async () => {
    const session = await startSession();
    try {
      const { page } = session;
      await waitForScreen(page, 'setup-screen');
      await page.evaluate(() => { window.loadedOnce = true; });

      await page.emulateMedia({ colorScheme: 'dark' });
      const dark = await setupLook(page);
      assert.equal(dark.dark, true);
      assert.ok(dark.backdrop < 0.05 && dark.card < 0.05, `dark surfaces: ${JSON.stringify(dark)}`);
      assert.ok(dark.heading > 0.7, `light ink: ${JSON.stringify(dark)}`);
      assert.ok(dark.card > dark.backdrop, 'the card stands out from the backdrop by being lighter');
      assert.match(dark.logo, /^url\(".*\/assets\/small_logo_dark\.svg"\)$/, 'the logo with a light ink stroke');
      assert.equal(dark.loadedOnce, true, 'the page was not reloaded');

      await page.emulateMedia({ colorScheme: 'light' });
      const light = await setupLook(page);
      assert.ok(light.backdrop > 0.8 && light.card > 0.8, `light surfaces: ${JSON.stringify(light)}`);
      assert.ok(light.heading < 0.05, `dark ink: ${JSON.stringify(light)}`);
      assert.equal(light.logo, 'normal', 'the logo image itself');
      assert.equal(light.loadedOnce, true);
      assert.deepEqual(session.rig.pageErrors(), []);
    } finally {
      await session.close();
    }
  });

  test('the loading overlay over the main app: no serious findings in either scheme', async () => {
    // Setup is complete, and the website list never answers: the overlay stays up.
    const session = await startSession({
      claude: true,
      apiKey: 'vrn_test_key',
      rules: { method: 'GET', path: '/api/v1/websites', stall: true },
    });
    try {
      const { page, rig } = session;
      const overlay = page.locator('#loading-overlay:not(.hidden)');
      await overlay.waitFor();
      // The overlay alone: the screen under it is checked elsewhere, and the service's stall
      // time-out ends the overlay after 30 s.
      await assertNoSeriousAxeFindings(page, 'loading overlay', '#loading-overlay');
      await rig.screenshot('loading-overlay');
      assert.ok(await overlay.isVisible(), 'the overlay was up all along');
    } finally {
      await session.mock.release();
      await session.close();
    }
  });

  test('notice and error toasts: AA contrast in both schemes', async () => {
    const session = await startSession({ clock: { time: new Date('2025-01-01T10:00:00Z') } });
    try {
      const { page, rig } = session;
      await waitForScreen(page, 'setup-screen');
      // The toasts stay up while the page's clock stands still.
      await page.clock.pauseAt(new Date('2025-01-01T11:00:00Z'));
      await page.locator('.manual-key summary').click();
      const save = async (key, message) => {
        await page.locator('#api-key-input').fill(key);
        await page.getByRole('button', { name: 'Save', exact: true }).click();
        await page.locator('#toast:not(.hidden)', { hasText: message }).waitFor();
      };

      // A file where the settings folder belongs: saving a key fails.
      const blocker = path.join(rig.home, '.varno');
      await writeFile(blocker, '');
      await save('vrn_x', /^Failed: /);
      const error = await toastContrast(page);
      assert.ok(error.light >= 4.5 && error.dark >= 4.5, JSON.stringify(error));
      await rig.screenshot('toast-error');

      await rm(blocker);
      await save('vrn_y', 'API key saved');
      const notice = await toastContrast(page);
      assert.ok(notice.light >= 4.5 && notice.dark >= 4.5, JSON.stringify(notice));
      await rig.screenshot('toast-notice');
      assert.deepEqual(rig.pageErrors(), []);
    } finally {
      await session.close();
    }
  });
});
