// The content security policy of the served page: sent with every file, and it refuses what the
// page never does itself (inline scripts and handlers, eval, style attributes).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

describe('the content security policy of the served page', () => {
  let rig;
  before(async () => {
    rig = await startRig({ serviceOrigin: 'http://127.0.0.1:9' });
    await rig.page.locator('#setup-screen:not(.hidden)').waitFor();
  });
  after(async () => { await rig?.close(); });

  test('comes with every file, the bridge script included, and allows nothing inline', async () => {
    // The page itself is served only with its token.
    const { search } = new URL(rig.url);
    const paths = [`/${search}`, `/index.html${search}`, '/main.js', '/chat/session.js', '/styles.css', '/__varno/bridge.js',
      '/assets/small_logo.webp', '/assets/fonts/Inter-Regular.woff2'];
    const policies = await rig.page.evaluate(async (list) =>
      Promise.all(list.map(async (p) => (await fetch(p)).headers.get('content-security-policy'))), paths);
    const [policy] = policies;
    assert.deepEqual(policies, paths.map(() => policy));
    const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([n, ...v]) => [n, v]));
    for (const name of ['script-src', 'style-src', 'font-src', 'img-src']) assert.deepEqual(directives[name], ["'self'"], name);
    assert.deepEqual(directives['default-src'], ["'none'"]);
    assert.deepEqual(directives['connect-src'], ["'self'", 'ws://127.0.0.1:*']);
  });

  test('the page loaded without a refusal', () => {
    const refusals = rig.consoleMessages().filter((m) => m.text.includes('Content Security Policy'));
    assert.deepEqual(refusals, []);
    assert.deepEqual(rig.pageErrors(), []);
  });

  test('an injected inline script, inline handler, eval and style attribute do not take effect', async () => {
    const outcome = await rig.page.evaluate(() => {
      window.__refused = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__refused.push(e.effectiveDirective));
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.head.append(script);
      const target = document.createElement('div');
      target.setAttribute('onclick', 'window.__handlerRan = true;');
      target.setAttribute('style', 'outline-style: dotted');
      document.body.append(target);
      target.click();
      // Later, in a task of the page's own: code the test evaluates directly may always eval.
      setTimeout(() => {
        try {
          eval('window.__evalRan = true;');
        } catch (err) {
          window.__evalError = err.name;
        }
      }, 0);
      const outline = getComputedStyle(target).outlineStyle;
      target.remove();
      return outline;
    });
    await rig.page.waitForFunction(() => window.__refused.length >= 4 && window.__evalError !== undefined);
    const ran = await rig.page.evaluate(() => [window.__inlineRan, window.__handlerRan, window.__evalRan]);
    assert.deepEqual(ran, [undefined, undefined, undefined]);
    assert.equal(await rig.page.evaluate(() => window.__evalError), 'EvalError');
    assert.equal(outcome, 'none', 'the style attribute is not applied');
    assert.deepEqual((await rig.page.evaluate(() => window.__refused)).sort(),
      ['script-src-attr', 'script-src-elem', 'script-src', 'style-src-attr'].sort());
  });
});
