// Times rendering and placing replies in Chromium (renderMarkdown, then innerHTML of a reply
// block), for a typical 20 KB reply and 1 MB replies built to be slow.
// Usage: node bench/render_markdown_browser.mjs   (needs tests/e2e's npm packages installed)
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { recordFigure } from './figures.mjs';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const source = readFileSync(new URL('../ui/app.js', import.meta.url), 'utf8');
const start = source.indexOf('// ================================================================================ markdown');
const end = source.indexOf('// ====================================================================== settings and help');
const markdownSection = source.slice(start, end);

const CASES = [
  ['typical reply, 20 KB', 'typical', 20 * 1024],
  ['"[" x 1M', '[', 1 << 20],
  ['"`" x 1M', '`', 1 << 20],
  ['"*" x 1M', '*', 1 << 20],
  ['"*a" repeated, 1 MB', '*a', 1 << 20],
  ['"***a*" repeated, 1 MB', '***a*', 1 << 20],
  ['"|" x 1M', '|', 1 << 20],
  ['"| a" repeated, 1 MB', '| a', 1 << 20],
  ['mixed "[`*|", 1 MB', '[`*|', 1 << 20],
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
const page = await browser.newPage();
await page.setContent('<div class="message claude"><div id="md" class="md-content"></div></div>');
await page.addScriptTag({ content: markdownSection });
console.log(`Chromium ${browser.version()}: renderMarkdown, then innerHTML; median of 3 runs`);
let slowest = { name: '', render: 0 };
for (const [name, unit, size] of CASES) {
  const figures = await page.evaluate(([unit, size]) => {
    const typical = '## Summary\n\nCited **12 times** by *four* engines, see [report](https://e.com).\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n- `item`\n> quote\n```js\nx = 1\n```\n';
    const text = (unit === 'typical' ? typical : unit).repeat(Math.ceil(size / (unit === 'typical' ? typical.length : unit.length))).slice(0, size);
    const block = document.getElementById('md');
    const runs = [];
    for (let i = 0; i < 3; i++) {
      block.innerHTML = '';
      const t0 = performance.now();
      const html = renderMarkdown(text);
      const t1 = performance.now();
      block.innerHTML = html;
      const t2 = performance.now();
      runs.push([t1 - t0, t2 - t1, block.querySelectorAll('*').length]);
    }
    runs.sort((a, b) => a[0] + a[1] - (b[0] + b[1]));
    return runs[1];
  }, [unit, size]);
  const [render, insert, elements] = figures;
  console.log(`${name.padEnd(28)} render ${render.toFixed(1).padStart(7)} ms   insert ${insert.toFixed(1).padStart(7)} ms   ${elements} elements`);
  if (unit === 'typical') {
    recordFigure({ name: `renderMarkdown (Chromium), ${name}`, value: render, unit: 'ms', goal: { value: 5 } });
  } else if (render > slowest.render) {
    slowest = { name, render };
  }
}
recordFigure({ name: `renderMarkdown (Chromium), slowest 1 MB: ${slowest.name}`, value: slowest.render, unit: 'ms', goal: { value: 500 } });
await browser.close();
