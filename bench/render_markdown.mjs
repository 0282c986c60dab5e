// Times renderMarkdown on a typical 20 KB reply and on 1 MB replies built to be slow for
// backtracking patterns. Usage: node bench/render_markdown.mjs
import { performance } from 'node:perf_hooks';
import { renderMarkdown } from '../ui/markdown.js';
import { recordFigure } from './figures.mjs';

const MB = 1 << 20;

function fill(unit, size) {
  return unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
}

function typicalReply(size) {
  const block = [
    '## Visibility summary',
    '',
    'Your brand was cited **12 times** this week across *four* engines; see [the report](https://example.com/r?id=7&x=1).',
    '',
    '| Engine | Citations | Change |',
    '|---|---:|---|',
    '| Alpha | 5 | +2 |',
    '| Beta | 4 | -1 |',
    '',
    '1. Update the `pricing` page',
    '2. Add a comparison table',
    '- Keep answers short',
    '> Pages with tables are cited more often.',
    '',
    '```json',
    '{ "query": "best crm", "score": 0.82 }',
    '```',
    '---',
    '',
  ].join('\n');
  return fill(block, size);
}

const INPUTS = [
  ['typical reply, 20 KB', typicalReply(20 * 1024)],
  ['typical reply, 1 MB', typicalReply(MB)],
  ['"[" x 1M', fill('[', MB)],
  ['"[a](" repeated, 1 MB', fill('[a](', MB)],
  ['"[a](b" + newline repeated, 1 MB', fill('[a](b\n', MB)],
  ['"`" x 1M', fill('`', MB)],
  ['"```x" repeated, 1 MB', fill('```x', MB)],
  ['"*" x 1M', fill('*', MB)],
  ['"*a" repeated, 1 MB', fill('*a', MB)],
  ['"***a*" repeated, 1 MB', fill('***a*', MB)],
  ['"|" x 1M', fill('|', MB)],
  ['"| a" repeated, 1 MB', fill('| a', MB)],
  ['"|-" + newline repeated, 1 MB', fill('|-|\n| a |\n', MB)],
  ['blanks then "x", 1 MB line', fill(' ', MB - 1) + 'x'],
  ['mixed "[`*|" without closers, 1 MB', fill('[`*|', MB)],
];

function time(text) {
  const runs = [];
  let length = 0;
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    length = renderMarkdown(text).length;
    runs.push(performance.now() - start);
  }
  runs.sort((a, b) => a - b);
  return { median: runs[2], worst: runs[4], length };
}

console.log(`renderMarkdown, node ${process.version}, median and worst of 5 runs after a warm-up`);
for (let i = 0; i < 20; i++) renderMarkdown(typicalReply(20 * 1024));
let slowest = { name: '', median: 0 };
for (const [name, text] of INPUTS) {
  const { median, worst, length } = time(text);
  console.log(`${name.padEnd(40)} ${median.toFixed(1).padStart(8)} ms  (worst ${worst.toFixed(1)} ms, ${length} chars out)`);
  if (text.length === 20 * 1024) {
    recordFigure({ name: `renderMarkdown (node), ${name}`, value: median, unit: 'ms', goal: { value: 5 } });
  } else if (median > slowest.median) {
    slowest = { name, median };
  }
}
recordFigure({ name: `renderMarkdown (node), slowest 1 MB: ${slowest.name}`, value: slowest.median, unit: 'ms', goal: { value: 500 } });

// Why links are scanned by hand: the plain pattern on brackets without closers, on small sizes (it grows with the square).
const plainLinks = /\[([^\]]+)\]\(([^)]+)\)/g;
for (const size of [8 * 1024, 16 * 1024, 32 * 1024]) {
  const text = fill('[', size);
  const start = performance.now();
  text.replace(plainLinks, '');
  const ms = performance.now() - start;
  console.log(`plain link pattern, "[" x ${size / 1024}K`.padEnd(40) + ` ${ms.toFixed(1).padStart(8)} ms`);
}
