// Small helpers the page modules share: elements by id, new elements, the display text of a
// value, the text of an error, and a timed wait.

export function byId(id) {
  return document.getElementById(id);
}

export function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

export function textOf(value) {
  return value === undefined || value === null ? '' : String(value);
}

export function errorText(err) {
  if (err instanceof Error) return err.message;
  return String(err);
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Label and value rows, as the account and brand previews show them.
export function previewRows(rows) {
  return rows.map(([label, value]) => {
    const row = element('div', 'brand-field');
    row.append(element('span', 'brand-label', label), element('span', 'brand-value', value));
    return row;
  });
}
