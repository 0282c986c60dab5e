// An article as the host's renderer writes it (render_markdown: CommonMark through cmark-gfm, raw
// HTML never rendered), made fit for the page: a link stays a link only under the page's one rule
// for followed links, otherwise its text stays with the address after it; an image shows its alt
// text, since the page loads no outside image.
import { escapeHtml, isFollowedLink } from '../markdown.js';

export function articleFragment(html) {
  const template = document.createElement('template');
  template.innerHTML = html;
  const root = template.content;
  for (const image of root.querySelectorAll('img')) {
    image.replaceWith(document.createTextNode(image.getAttribute('alt') ?? ''));
  }
  for (const link of root.querySelectorAll('a')) {
    const target = link.getAttribute('href') ?? '';
    if (isFollowedLink(escapeHtml(target))) {
      link.setAttribute('target', '_blank');
      continue;
    }
    const shown = target !== '' && target !== link.textContent ? [document.createTextNode(' (' + target + ')')] : [];
    link.replaceWith(...link.childNodes, ...shown);
  }
  return root;
}
