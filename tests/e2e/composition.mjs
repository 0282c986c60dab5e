// The Enter that confirms an input method's composition, as engines mark it, sent to the focused
// field: a keydown that says it is composing, and a real key press with key code 229 (whose Enter
// would otherwise insert a line or submit a form).
export const COMPOSING_ENTERS = {
  'isComposing': (page) => page.evaluate(() => {
    const field = document.activeElement;
    field.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
    field.dispatchEvent(new KeyboardEvent('keydown', {
      key: 'Enter', code: 'Enter', isComposing: true, bubbles: true, cancelable: true,
    }));
    field.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: 'かな' }));
  }),
  'key code 229': async (page) => {
    const cdp = await page.context().newCDPSession(page);
    const key = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: '\r', unmodifiedText: '\r', ...key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    await cdp.detach();
  },
};
