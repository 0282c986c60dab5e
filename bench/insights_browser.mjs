// Times the Insights screen in Chromium against the mock service: a switch of the sidebar's
// website until every section of the screen is filled. Long lists have their own benchmark,
// insights_long_lists.mjs.
// Usage: node bench/insights_browser.mjs   (needs a build and tests/e2e's npm packages installed;
// VARNO_BRIDGE names another varno-bridge, as for the browser tests)
import { startSession, waitForScreen } from '../tests/e2e/app_session.mjs';
import { median, percentile, recordFigure } from './figures.mjs';

const SWITCHES = 20;

const p95 = (values) => percentile([...values].sort((a, b) => a - b), 95);

// From the change event of the website list until no section of the screen says "Loading..."
// any more (watched by a MutationObserver, so the time is the DOM's, not a polling interval's),
// then to the next frame.
function timeSwitch(page, websiteId) {
  return page.evaluate((id) => new Promise((resolve) => {
    const screen = document.getElementById('screen-insights');
    const loading = () => [...screen.querySelectorAll('.insights-state')].some((s) => s.textContent === 'Loading...');
    const select = document.getElementById('website-select');
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      if (loading()) return;
      observer.disconnect();
      const filled = performance.now() - t0;
      requestAnimationFrame(() => resolve([filled, performance.now() - t0]));
    });
    observer.observe(screen, { childList: true, subtree: true, characterData: true });
    select.value = id;
    select.dispatchEvent(new Event('change'));
  }), websiteId);
}

const session = await startSession({ claude: true, apiKey: 'vrn_bench' });
try {
  const { page } = session;
  await waitForScreen(page, 'app');
  await page.locator('.nav-item[data-screen="insights"]').click();
  await page.locator('#visibility-score').waitFor();

  const filled = [];
  const painted = [];
  for (let i = 0; i < SWITCHES; i++) {
    await timeSwitch(page, 'w2');
    const [dom, frame] = await timeSwitch(page, 'w1');
    filled.push(dom);
    painted.push(frame);
  }
  console.log(`website switch -> Insights filled (w2 -> w1: 3 service calls, 4 competitors, 4 opportunities, 5 articles), ${SWITCHES} switches`);
  console.log(`  filled      median ${median(filled).toFixed(1)} ms   p95 ${p95(filled).toFixed(1)} ms`);
  console.log(`  next frame  median ${median(painted).toFixed(1)} ms   p95 ${p95(painted).toFixed(1)} ms`);
  recordFigure({ name: 'Insights: website switch to filled screen (median)', value: median(filled), unit: 'ms' });
} finally {
  await session.close();
}
