// Accessibility checks shared by the browser tests: axe-core run inside the page, and keyboard
// navigation that checks the focus ring of every stop on the way.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Findings set aside, by rule: [rules, selectors of the elements concerned].
const ACCEPTED = [
  // The autocomplete panel scrolls by the arrow keys in the chat input, which owns it through
  // aria-activedescendant and brings the chosen row into view; the panel takes no focus itself.
  [['scrollable-region-focusable'], ['#cmd-dropdown']],
];

/**
 * Runs axe-core on the whole page (or on the element `within` selects) and answers the findings
 * of impact "serious" or "critical" as [{ id, impact, help, targets }], the ACCEPTED ones set aside.
 */
export async function seriousAxeFindings(page, within) {
  const hasAxe = await page.evaluate(() => typeof window.axe !== 'undefined');
  // Evaluated rather than added as a script element, which the page's policy would refuse.
  if (!hasAxe) await page.evaluate(await axeSource);
  return page.evaluate(async ([acceptedFindings, within]) => {
    // Colours caught halfway through a hover or focus transition are not the page's colours.
    const transitions = document.getAnimations().filter((a) => a instanceof CSSTransition);
    await Promise.all(transitions.map((a) => a.finished.catch(() => {})));
    const result = await window.axe.run(within ?? document, { resultTypes: ['violations'] });
    const accepted = (rule, target) => {
      const el = document.querySelector(target[target.length - 1]);
      return el !== null && acceptedFindings.some(([rules, selectors]) =>
        rules.includes(rule) && selectors.some((selector) => el.closest(selector)));
    };
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({
        id: v.id,
        impact: v.impact,
        help: v.help,
        targets: v.nodes
          .filter((node) => !accepted(v.id, node.target))
          .map((node) => `${node.target.join(' ')}: ${node.failureSummary}`),
      }))
      .filter((v) => v.targets.length > 0);
  }, [ACCEPTED, within]);
}

// The page follows the desktop's colour scheme; every check runs in both.
export const COLOR_SCHEMES = ['light', 'dark'];

/** Fails on serious or critical axe findings in either colour scheme; leaves the page's scheme as it was. */
export async function assertNoSeriousAxeFindings(page, where, within) {
  const before = await page.evaluate(() => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
  try {
    for (const colorScheme of COLOR_SCHEMES) {
      await page.emulateMedia({ colorScheme });
      const findings = await seriousAxeFindings(page, within);
      assert.deepEqual(findings, [], `${where}, ${colorScheme}: ${JSON.stringify(findings, null, 2)}`);
    }
  } finally {
    await page.emulateMedia({ colorScheme: before });
  }
}

// What has the focus: a short description, and whether the design's accent ring shows on it
// (an opaque accent border, outline or box-shadow line on it, or on the composer box around the
// chat input), read once the focus transitions have run.
export function focusState(page) {
  return page.evaluate(async () => {
    const transitions = document.getAnimations().filter((a) => a instanceof CSSTransition);
    await Promise.all(transitions.map((a) => a.finished.catch(() => {})));
    const el = document.activeElement;
    if (!el || el === document.body) return { target: 'body', ring: false };
    const accent = 'rgb(47, 91, 255)';
    const ringOf = (node) => {
      const style = getComputedStyle(node);
      return style.boxShadow.includes(accent) || style.borderColor === accent || style.outlineColor === accent;
    };
    const box = el.closest('.composer-box');
    const label = el.getAttribute('aria-label') || el.textContent.trim().slice(0, 40);
    return {
      target: `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''} "${label}"`,
      ring: ringOf(el) || (box !== null && ringOf(box)),
    };
  });
}

/**
 * Presses Tab (Shift+Tab when `backwards`) until the focused element matches `selector`;
 * every stop on the way must show the focus ring. Fails after `limit` presses.
 */
export async function tabTo(page, selector, { backwards = false, limit = 60 } = {}) {
  const visited = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
    const state = await focusState(page);
    if (state.target !== 'body') {
      assert.ok(state.ring, `no focus ring on ${state.target}`);
      visited.push(state.target);
    }
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return visited;
  }
  assert.fail(`${selector} not reached with ${limit} presses; passed ${visited.join(', ')}`);
}
