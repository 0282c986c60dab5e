// Keys the page reads itself: whether an input method owns a key press, and Enter as the key that
// submits a field.

// While an input method composes (Chinese, Japanese, Korean), Enter confirms its text: the key is
// the input method's, never the page's. Some engines end the composition before the key arrives
// and mark such a key only with key code 229.
export function isComposing(event) {
  return event.isComposing === true || event.keyCode === 229;
}

// Enter without Shift in `field` runs `submit`, as its button would.
export function submitOnEnter(field, submit) {
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.shiftKey || isComposing(event)) return;
    event.preventDefault();
    submit();
  });
}

// A form submits on Enter in one of its fields; not while an input method composes there.
export function holdEnterWhileComposing(form) {
  form.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && isComposing(event)) event.preventDefault();
  });
}
