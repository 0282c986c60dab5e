// Box measurements of whatever the page shows: every drawn element must lie where the user can
// reach it (inside its clipping container, or inside that container's scrollable area), and no
// two sibling boxes may overlap.
import assert from 'node:assert/strict';

export const SIZES = [
  { width: 900, height: 600 },
  { width: 1100, height: 750 },
];

// Runs in the page: a list of problems, each a readable line.
function layoutProblems() {
  const TOLERANCE = 0.5;
  const problems = [];
  const describe = (el) => {
    let name = el.tagName.toLowerCase();
    if (el.id) name += '#' + el.id;
    else if (el.classList.length) name += '.' + [...el.classList].join('.');
    const parent = el.parentElement;
    return parent && parent !== document.body ? `${describe(parent)} > ${name}` : name;
  };
  const round = (r) => `[${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}×${Math.round(r.height)}]`;
  const drawn = (el) => el.getClientRects().length > 0 && !el.closest('.visually-hidden');
  const clips = (style) => style.overflowX !== 'visible' || style.overflowY !== 'visible';
  const scrolls = (value) => value === 'auto' || value === 'scroll';

  // The area of `container` that its content can be brought into by scrolling.
  const reachable = (container) => {
    const r = container.getBoundingClientRect();
    const style = getComputedStyle(container);
    const left = r.left + container.clientLeft;
    const top = r.top + container.clientTop;
    const x = scrolls(style.overflowX)
      ? [left - container.scrollLeft, left - container.scrollLeft + container.scrollWidth]
      : [left, left + container.clientWidth];
    const y = scrolls(style.overflowY)
      ? [top - container.scrollTop, top - container.scrollTop + container.scrollHeight]
      : [top, top + container.clientHeight];
    return { x, y };
  };

  const elements = [...document.body.querySelectorAll('*')].filter(
    (el) => !(el instanceof SVGElement && !(el instanceof SVGSVGElement)) && drawn(el));
  for (const el of elements) {
    const box = el.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;
    const style = getComputedStyle(el);
    const fixed = style.position === 'fixed';
    let container = el.parentElement;
    while (container && !fixed && !clips(getComputedStyle(container))) container = container.parentElement;
    const area = container && !fixed
      ? reachable(container)
      : { x: [0, window.innerWidth], y: [0, window.innerHeight] };
    if (box.left < area.x[0] - TOLERANCE || box.right > area.x[1] + TOLERANCE ||
        box.top < area.y[0] - TOLERANCE || box.bottom > area.y[1] + TOLERANCE) {
      problems.push(`${describe(el)} ${round(box)} outside ${container && !fixed ? describe(container) : 'the window'} ` +
        `[${Math.round(area.x[0])}..${Math.round(area.x[1])}, ${Math.round(area.y[0])}..${Math.round(area.y[1])}]`);
    }
  }

  // Siblings in the flow: compare their fragments (an inline element wrapping over two lines
  // has one per line).
  const inFlow = (el) => drawn(el) && !['absolute', 'fixed'].includes(getComputedStyle(el).position);
  const overlap = (a, b) =>
    Math.min(a.right, b.right) - Math.max(a.left, b.left) > TOLERANCE &&
    Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > TOLERANCE;
  for (const parent of [document.body, ...elements]) {
    if (parent instanceof SVGElement) continue;
    const children = [...parent.children].filter(inFlow);
    for (let i = 0; i < children.length; i++) {
      for (let j = i + 1; j < children.length; j++) {
        const a = [...children[i].getClientRects()];
        const b = [...children[j].getClientRects()];
        if (a.some((ra) => b.some((rb) => overlap(ra, rb))))
          problems.push(`${describe(children[i])} ${round(children[i].getBoundingClientRect())} overlaps ` +
            `${describe(children[j])} ${round(children[j].getBoundingClientRect())}`);
      }
    }
  }
  return problems;
}

// Waits until every animation and transition that ends has ended.
export async function settle(page) {
  await page.waitForFunction(() =>
    document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity));
}

// Measures the page at each size, saves a screenshot of each (and one scrolled to the end of
// `scroller` when given), and fails on the first size that shows a problem.
export async function assertFits(rig, name, { scroller } = {}) {
  const { page } = rig;
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await settle(page);
    const problems = await page.evaluate(layoutProblems);
    await rig.screenshot(`layout-${name}-${size.width}x${size.height}`);
    if (scroller && await page.locator(scroller).evaluate((el) => el.scrollHeight > el.clientHeight)) {
      await page.locator(scroller).evaluate((el) => { el.scrollTop = el.scrollHeight; });
      await rig.screenshot(`layout-${name}-${size.width}x${size.height}-end`);
      await page.locator(scroller).evaluate((el) => { el.scrollTop = 0; });
    }
    assert.deepEqual(problems, [], `${name} at ${size.width} × ${size.height}`);
  }
}

// The box of `selector` relative to the window.
export function boxOf(page, selector) {
  return page.locator(selector).evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height };
  });
}
