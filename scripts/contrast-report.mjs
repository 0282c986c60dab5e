#!/usr/bin/env node
// WCAG 2.2 contrast of the page's text colours against their backgrounds, in both colour
// schemes, computed from the design tokens in ui/styles.css: the light set on :root, the dark set
// on :root inside the prefers-color-scheme: dark query (tokens it leaves out keep their light value).
//   node scripts/contrast-report.mjs
// Prints, per scheme, every text token against every background, then the places where text is
// drawn, each with the ratio AA asks for at its size (4.5:1, or 3:1 for large text: 24px, or
// 18.66px bold); exits 1 when any place falls below it.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const css = readFileSync(path.join(root, 'ui/styles.css'), 'utf8');

function declarations(block) {
  return Object.fromEntries([...block.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

function themes(text) {
  const light = text.match(/^:root\s*{([^}]*)}/m);
  const dark = text.match(/@media\s*\(prefers-color-scheme:\s*dark\)\s*{\s*:root\s*{([^}]*)}/);
  if (!light) throw new Error('no :root block in styles.css');
  if (!dark) throw new Error('no dark :root block in styles.css');
  const lightTokens = declarations(light[1]);
  return { light: lightTokens, dark: { ...lightTokens, ...declarations(dark[1]) } };
}

// [r, g, b, a] with channels 0..255 and alpha 0..1.
function parseColour(text) {
  const hex = text.match(/^#([0-9a-f]{6})$/i);
  if (hex) return [0, 2, 4].map((i) => parseInt(hex[1].slice(i, i + 2), 16)).concat(1);
  const rgba = text.match(/^rgba?\(([^)]*)\)$/);
  if (rgba) {
    const [r, g, b, a = '1'] = rgba[1].split(',').map((p) => p.trim());
    return [Number(r), Number(g), Number(b), Number(a)];
  }
  throw new Error(`not a colour: ${text}`);
}

function over(top, below) {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i] * a + below[i] * (1 - a)).concat(1);
}

function luminance([r, g, b]) {
  const channel = (c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Where text is drawn: what, text colour, background, size in px, and 'bold' (600 or more),
// 'normal', or 'graphic' (icons and rings: 3:1 at any size). A translucent background is drawn
// over the scheme's --offwhite (the card or list it sits on), or over the token after '/'.
const USES = [
  ['body text, headings', '--ink', '--bg', 13.5, 'normal'],
  ['navigation items', '--ink-2', '--bg-warm', 13, 'normal'],
  ['navigation item under the pointer', '--ink', '--hover-fill/--bg-warm', 13, 'normal'],
  ['reply paragraphs and lists', '--ink-2', '--offwhite', 14, 'normal'],
  ['quick-action pills', '--ink-2', '--offwhite', 12, 'normal'],
  ['quotations in replies', '--ink-2', '--ch-accent-faint/--bg', 14, 'normal'],
  ['subtitles, descriptions, form labels', '--ink-3', '--offwhite', 11, 'normal'],
  ['setup step status (pending)', '--ink-3', '--offwhite', 12, 'normal'],
  ['setup step status (done step)', '--ink-3', '--good-soft', 12, 'normal'],
  ['onboarding status line', '--ink-3', '--offwhite', 10, 'normal'],
  ['chat start status', '--ink-3', '--bg', 11, 'normal'],
  ['error empty states', '--ink-3', '--offwhite', 12.5, 'normal'],
  ['device-code hint', '--ink-2', '--bg-warm', 11, 'normal'],
  ['step badge number', '--ink-3', '--bg-warm', 11, 'bold'],
  ['path labels', '--ink-3', '--bg-warm', 11, 'normal'],
  ['reply table header cells', '--ink-3', '--bg-warm', 11, 'normal'],
  ['help step numbers', '--ink-3', '--bg-warm', 11.5, 'normal'],
  ['description of the chosen autocomplete row', '--ink-3', '--bg-warm', 12, 'normal'],
  ['settings descriptions', '--ink-3', '--bg', 13, 'normal'],
  ['loading overlay text', '--ink-3', '--overlay/--bg', 11, 'normal'],
  ['version label', '--ink-4', '--bg-warm', 10.5, 'normal'],
  ['onboarding "Sign out"', '--ink-4', '--offwhite', 12, 'normal'],
  ['empty states ("Loading...", "No MCP servers configured")', '--ink-4', '--offwhite', 12.5, 'normal'],
  ['brand preview empty line', '--ink-4', '--offwhite', 12.5, 'normal'],
  ['skill and device second lines', '--ink-4', '--offwhite', 10.5, 'normal'],
  ['autocomplete header "Skills"', '--ink-4', '--offwhite', 10.5, 'normal'],
  ['placeholders', '--ink-4', '--offwhite', 13, 'normal'],
  ['links, device code, help commands', '--ch-accent', '--bg', 13, 'normal'],
  ['argument hints on a selected row', '--ch-accent', '--bg-warm', 11.5, 'normal'],
  ['inline code in help', '--ch-accent', '--bg-warm', 12.5, 'normal'],
  ['code blocks in replies', '--code-ink', '--code-bg', 12.5, 'normal'],
  ['"Remove" buttons', '--bad', '--offwhite', 12, 'normal'],
  ['sign-out under the pointer', '--bad', '--bg-warm', 14, 'graphic'],
  ['update badge', '--warn', '--bg-warm', 10.5, 'normal'],
  ['check marks', '--good', '--good-soft', 16, 'bold'],
  ['done step badge number', '--on-fill', '--good', 11, 'bold'],
  ['sidebar sign-out icon', '--ink-4', '--bg-warm', 14, 'graphic'],
  ['focus ring accent line', '--ch-accent', '--offwhite', 1, 'graphic'],
  ['primary buttons, active item, user bubbles, toast', '--on-fill', '--ink', 13, 'normal'],
  ['primary button under the pointer, send hover', '--on-fill', '--ch-accent', 13, 'normal'],
  ['error toast', '--on-fill', '--bad', 13, 'normal'],
];

const TEXTS = ['--ink', '--ink-2', '--ink-3', '--ink-4', '--ch-accent', '--good', '--bad', '--warn'];
const BACKGROUNDS = ['--offwhite', '--bg', '--bg-warm', '--good-soft'];

const pad = (text, width) => String(text).padEnd(width);
const fixed = (n) => n.toFixed(2);

let failures = 0;
for (const [scheme, t] of Object.entries(themes(css))) {
  const colour = (name) => parseColour(t[name]);
  const solid = (layers) => {
    const [name, base = '--offwhite'] = layers.split('/');
    const top = colour(name);
    return top[3] === 1 ? top : over(top, solid(base));
  };
  console.log(`== ${scheme}\n\nText tokens against backgrounds (ratio : 1)\n`);
  console.log(pad('', 14) + BACKGROUNDS.map((b) => pad(b, 12)).join(''));
  for (const text of TEXTS) {
    console.log(pad(text, 14) + BACKGROUNDS.map((b) => pad(fixed(contrast(colour(text), solid(b))), 12)).join(''));
  }

  console.log('\nWhere text is drawn\n');
  console.log(pad('use', 58) + pad('text', 12) + pad('on', 24) + pad('px', 6) + pad('ratio', 7) + pad('needs', 7) + 'AA');
  let below = 0;
  for (const [use, fg, bg, px, kind] of USES) {
    const ratio = contrast(solid(fg), solid(bg));
    const large = kind === 'graphic' || px >= 24 || (kind === 'bold' && px >= 18.66);
    const needed = large ? 3 : 4.5;
    const pass = ratio >= needed;
    if (!pass) below++;
    console.log(pad(use, 58) + pad(fg, 12) + pad(bg, 24) + pad(px, 6) + pad(fixed(ratio), 7) + pad(needed, 7) + (pass ? 'pass' : 'FAIL'));
  }
  console.log(`\n${below} of ${USES.length} below AA\n`);
  failures += below;
}
process.exitCode = failures > 0 ? 1 : 0;
