// Prints the figures of one bench/run side by side, each with its ratio to its reference and
// to its goal. Usage: node bench/summary.mjs FIGURES_FILE
import { readFileSync } from 'node:fs';

const figures = readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));

function amount(value, unit) {
  const digits = Math.abs(value) >= 100 ? 0 : Math.abs(value) >= 10 ? 1 : 2;
  return `${value.toFixed(digits)} ${unit}`;
}

const rows = figures.map((f) => [
  f.name,
  amount(f.value, f.unit),
  f.reference ? `${f.reference.name} ${amount(f.reference.value, f.unit)}` : '',
  f.reference ? `${(f.value / f.reference.value).toFixed(2)}×` : '',
  f.goal === null ? '' : `${f.lowerIsBetter ? '≤' : '≥'} ${f.goal.ratio ? `${f.goal.ratio}× ref` : amount(f.goal.value, f.unit)}`,
  f.goal === null ? '' : meets(f) ? 'met' : 'MISSED',
]);
const header = ['figure', 'value', 'reference', 'ratio', 'goal', ''];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
for (const row of [header, ...rows]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd());

function meets(f) {
  const limit = f.goal.ratio ? f.goal.ratio * f.reference.value : f.goal.value;
  return f.lowerIsBetter ? f.value <= limit : f.value >= limit;
}
