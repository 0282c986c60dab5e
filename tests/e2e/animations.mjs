// Waits for the page's animations to come to their end (a fade-in, a slide-in, the
// autocomplete's drop-up) before a screenshot or an accessibility scan looks at it. Endless
// ones, such as the typing dots, have no end and are not waited for.
export function animationsFinished(page, timeout = 20000) {
  return page.waitForFunction(
    () => document.getAnimations().every(
      (a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity,
    ),
    null,
    { timeout },
  );
}
