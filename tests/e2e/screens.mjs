// Screenshots of one state at the window's two reference sizes, into build/screenshots/:
// NAME.png at 1100 × 750 and NAME-900.png at 900 × 600, each with `selector` scrolled into view,
// and NAME-dark.png at 1100 × 750 in the dark colour scheme.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { repoRoot } from './rig.mjs';

const SIZES = [['', { width: 1100, height: 750 }], ['-900', { width: 900, height: 600 }]];

export async function shoot(page, name, selector) {
  const dir = path.join(repoRoot, 'build/screenshots');
  await mkdir(dir, { recursive: true });
  const before = page.viewportSize();
  for (const [suffix, size] of SIZES) {
    await page.setViewportSize(size);
    if (selector) await page.locator(selector).first().evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await page.screenshot({ path: path.join(dir, `${name}${suffix}.png`) });
  }
  const scheme = await page.evaluate(() => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
  await page.setViewportSize(SIZES[0][1]);
  if (selector) await page.locator(selector).first().evaluate((el) => el.scrollIntoView({ block: 'start' }));
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.screenshot({ path: path.join(dir, `${name}-dark.png`), animations: 'disabled' });
  await page.emulateMedia({ colorScheme: scheme });
  await page.setViewportSize(before);
}
