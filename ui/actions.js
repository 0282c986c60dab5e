// Clicks on elements with data-action call the function the action table lists under that name,
// with the element's data-arg; names the table does not list do nothing.
export function actionClickHandler(actions) {
  return (event) => {
    const el = event.target.closest('[data-action]');
    if (!el || el.disabled) return;
    const name = el.dataset.action;
    if (!Object.hasOwn(actions, name)) return;
    if (el.tagName === 'A') event.preventDefault();
    actions[name](el.dataset.arg);
  };
}
