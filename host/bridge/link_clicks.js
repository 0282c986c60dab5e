// Web, mail and phone links that open in a new window go to the desktop's default handler. The
// host calls this function with the schemes of the addresses it opens.
(function (schemes) {
  'use strict';
  const bridge = window.__VARNO__;
  if (!bridge) return;
  function onClick(event) {
    let el = event.target;
    while (el && !(el.nodeName && el.nodeName.toLowerCase() === 'a')) el = el.parentElement;
    if (!el) return;
    const href = el.getAttribute('href') || '';
    if (href === '' || !schemes.some((s) => href.startsWith(s)) || el.target !== '_blank') return;
    event.preventDefault();
    bridge.invoke('shell:open', { path: href }).catch((err) => console.warn('[open]', err));
  }

  function install() {
    document.body.addEventListener('click', onClick);
  }

  if (document.readyState === 'interactive' || document.readyState === 'complete') install();
  else document.addEventListener('DOMContentLoaded', install);
})
