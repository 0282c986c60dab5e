// Figures a benchmark hands to bench/run's summary: one JSON line each, appended to the file
// named by VARNO_BENCH_FIGURES (nothing is written when it is unset, e.g. a benchmark run alone).
import { appendFileSync } from 'node:fs';

// `reference` is the yardstick measured in the same run (`{ name, value }`), `goal` the figure
// aimed at, each optional; `lowerIsBetter` says which way the figure should go.
export function recordFigure({ name, value, unit, reference = null, goal = null, lowerIsBetter = true }) {
  const file = process.env.VARNO_BENCH_FIGURES;
  if (!file) return;
  appendFileSync(file, JSON.stringify({ name, value, unit, reference, goal, lowerIsBetter }) + '\n');
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

// The p-th percentile of sorted values (nearest rank).
export function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
