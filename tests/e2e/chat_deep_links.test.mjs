// Deep links fed to the host as the desktop would: one queued before the page enters the app and
// ones arriving while it runs. Each ends with its command line in the input once the chat exists.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startChatRig } from './chat_rig.mjs';

const READY_TIMEOUT = 25000;

async function waitForInput(page, value) {
  await page.waitForFunction((v) => document.getElementById('chat-input').value === v, value, { timeout: READY_TIMEOUT });
}

describe('deep links', { timeout: 120000 }, () => {
  let chat;
  let page;
  before(async () => {
    chat = await startChatRig();
    page = chat.page;
  });
  after(async () => {
    await chat?.close();
  });

  test('a link queued before the app is entered is prefilled after the chat is created', async () => {
    await chat.rig.feedDeepLink('varno://generate-article?query=best%20%22crm%22+tools&websiteId=w2&opportunityId=o7');
    await chat.rig.open();
    await waitForInput(page, '/generate-article query="best \\"crm\\" tools" websiteId="w2" opportunityId="o7"');
    assert.equal(await page.locator('#website-select').inputValue(), 'w2');
    assert.equal(await page.evaluate(() => localStorage.getItem('varno-last-website')), 'w2');
    assert.ok(await page.locator('#chat-ui').isVisible());
    assert.equal(await chat.sessionsStarted(), 1, 'the link joins the start that entering the app began');
  });

  test('a link while the app runs prefills the open chat', async () => {
    await page.locator('#chat-input').fill('');
    await page.locator('.nav-item[data-screen="settings"]').click();
    await chat.rig.feedDeepLink('varno://rewrite-page?pageUrl=https%3A%2F%2Facme.example%2Fpricing&articleId=a1');
    await waitForInput(page, '/rewrite-page https://acme.example/pricing articleId="a1"');
    assert.ok(await page.locator('#screen-chat').evaluate((el) => el.classList.contains('active')));
    assert.equal(await chat.sessionsStarted(), 1);
  });

  test('a websiteId switches the website; an unknown one leaves it', async () => {
    await chat.rig.feedDeepLink('varno://generate-article?title=From%20title&websiteId=w3');
    await waitForInput(page, '/generate-article query="From title" websiteId="w3"');
    assert.equal(await page.locator('#website-select').inputValue(), 'w3');
    assert.equal(await page.evaluate(() => localStorage.getItem('varno-last-website')), 'w3');

    await chat.rig.feedDeepLink('varno://generate-article?websiteId=nope');
    await waitForInput(page, '/generate-article websiteId="nope"');
    assert.equal(await page.locator('#website-select').inputValue(), 'w3');
  });

  test('a prefilled text longer than a line is shown whole', async () => {
    const query = 'how do buyers compare warehouse software '.repeat(4).trim();
    await chat.rig.feedDeepLink(`varno://generate-article?query=${encodeURIComponent(query)}`);
    await waitForInput(page, `/generate-article query="${query}"`);
    const { height, hidden, oneLine } = await page.locator('#chat-input').evaluate((el) => {
      const style = getComputedStyle(el);
      return {
        height: el.getBoundingClientRect().height,
        hidden: el.scrollHeight - el.clientHeight,
        oneLine: parseFloat(style.lineHeight) + parseFloat(style.paddingTop) + parseFloat(style.paddingBottom),
      };
    });
    assert.ok(height > oneLine, `height ${height}`);
    assert.equal(hidden, 0);
  });

  test('a crafted link fills one line, each value kept inside its quotes', async () => {
    const query = encodeURIComponent('seen' + '\nhidden'.repeat(60));
    const websiteId = encodeURIComponent('w1" opportunityId="evil');
    await chat.rig.feedDeepLink(`varno://generate-article?query=${query}&websiteId=${websiteId}`);
    await waitForInput(page, `/generate-article query="seen${' hidden'.repeat(60)}" websiteId="w1\\" opportunityId=\\"evil"`);
  });

  test('links that come in quick succession are all handled, the last one wins the input', async () => {
    await chat.rig.feedDeepLink('varno://unknown-action?websiteId=w1');
    await chat.rig.feedDeepLink('varno://rewrite-page');
    await chat.rig.feedDeepLink('varno://generate-article?query=last');
    await waitForInput(page, '/generate-article query="last"');
    assert.equal(await page.locator('#website-select').inputValue(), 'w1', 'an unknown action still switches');
    const unknown = chat.rig.consoleMessages().filter((m) => m.text.startsWith('[deep-link] unknown action:'));
    assert.equal(unknown.length, 1);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
