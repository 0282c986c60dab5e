// Times rendering and placing replies in Chromium (renderMarkdown, then innerHTML of a reply
// block), for a typical 20 KB reply and 1 MB replies built to be slow.
// Usage: node bench/render_markdown_browser.mjs   (needs tests/e2e's npm packages installed)
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { recordFigure } from './figures.mjs';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');

// The renderer and the one module it imports, as one classic script: their functions become page
// globals.
const classic = (file) => readFileSync(new URL(file, import.meta.url), 'utf8')
  .replace(/^import .*\n/gm, '')
  .replace(/^export /gm, '');
const markdownSection = classic('../ui/mail_links.js') + classic('../ui/markdown.js');

const CASES = [
  ['"[" x 1M', '[', 1 << 20],
  ['"`" x 1M', '`', 1 << 20],
  ['"*" x 1M', '*', 1 << 20],
  ['"*a" repeated, 1 MB', '*a', 1 << 20],
  ['"***a*" repeated, 1 MB', '***a*', 1 << 20],
  ['"|" x 1M', '|', 1 << 20],
  ['"| a" repeated, 1 MB', '| a', 1 << 20],
  ['mixed "[`*|", 1 MB', '[`*|', 1 << 20],
];

const TYPICAL = '## Summary\n\nCited **12 times** by *four* engines, see [report](https://e.com).\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n- `item`\n> quote\n```js\nx = 1\n```\n';

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });

async function freshPage() {
  const page = await browser.newPage();
  await page.setContent('<div class="message claude"><div id="md" class="md-content"></div></div>');
  await page.addScriptTag({ content: markdownSection });
  return page;
}

// Render and place `runs` times; [render ms, insert ms, elements] of each run.
function timeRuns(page, unit, size, runs) {
  return page.evaluate(([unit, typical, size, runs]) => {
    const source = unit === 'typical' ? typical : unit;
    const text = source.repeat(Math.ceil(size / source.length)).slice(0, size);
    const block = document.getElementById('md');
    const times = [];
    for (let i = 0; i < runs; i++) {
      block.innerHTML = '';
      const t0 = performance.now();
      const html = renderMarkdown(text);
      const t1 = performance.now();
      block.innerHTML = html;
      const t2 = performance.now();
      times.push([t1 - t0, t2 - t1, block.querySelectorAll('*').length]);
    }
    return times;
  }, [unit, TYPICAL, size, runs]);
}

const medianRun = (runs) => [...runs].sort((a, b) => a[0] + a[1] - (b[0] + b[1]))[Math.floor((runs.length - 1) / 2)];
const line = (name, [render, insert, elements]) =>
  console.log(`${name.padEnd(34)} render ${render.toFixed(1).padStart(7)} ms   insert ${insert.toFixed(1).padStart(7)} ms   ${elements} elements`);

console.log(`Chromium ${browser.version()}: renderMarkdown, then innerHTML`);
// A reply of this size is usually the first long one a page renders: its first call, in a fresh
// page, pays for compiling the script and its patterns. Later calls run compiled code.
const firstCalls = [];
for (let i = 0; i < 5; i++) {
  const page = await freshPage();
  firstCalls.push((await timeRuns(page, 'typical', 20 * 1024, 1))[0]);
  await page.close();
}
const page = await freshPage();
const warm = (await timeRuns(page, 'typical', 20 * 1024, 25)).slice(5);
line('typical 20 KB, first call (of 5)', medianRun(firstCalls));
line('typical 20 KB, warm (of 20)', medianRun(warm));
recordFigure({ name: 'renderMarkdown (Chromium), typical 20 KB, first call', value: medianRun(firstCalls)[0], unit: 'ms', goal: { value: 5 } });
recordFigure({ name: 'renderMarkdown (Chromium), typical 20 KB, warm', value: medianRun(warm)[0], unit: 'ms', goal: { value: 5 } });

let slowest = { name: '', render: 0 };
for (const [name, unit, size] of CASES) {
  const figures = medianRun(await timeRuns(page, unit, size, 3));
  line(`${name} (of 3)`, figures);
  if (figures[0] > slowest.render) slowest = { name, render: figures[0] };
}
recordFigure({ name: `renderMarkdown (Chromium), slowest 1 MB: ${slowest.name}`, value: slowest.render, unit: 'ms', goal: { value: 500 } });
await browser.close();
