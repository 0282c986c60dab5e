// "Add website": a dialog (name, address, competitors one a line) offered on the onboarding screen
// and in the sidebar, creating the website through the service.
import { holdEnterWhileComposing } from '../keys.js';
import { answerError, competitorLines } from './read.js';

/**
 * deps: invoke, errorText, toast, websiteAdded(id) (reloads the website list and selects the new
 * website, or keeps the choice when id is null).
 */
export function createAddWebsite(deps) {
  const byId = (id) => document.getElementById(id);
  let busy = false;

  function setStatus(text, isError) {
    const line = byId('add-website-status');
    line.setAttribute('aria-live', isError ? 'assertive' : 'polite');
    line.classList.toggle('error-text', Boolean(isError));
    line.textContent = text;
  }

  async function submit(event) {
    event.preventDefault();
    if (busy) return;
    const name = byId('new-website-name').value.trim();
    const url = byId('new-website-url').value.trim();
    if (name === '' || url === '') return setStatus('Enter a name and an address', true);
    const competitors = competitorLines(byId('new-website-competitors').value);
    busy = true;
    const submitButton = byId('add-website-submit');
    submitButton.disabled = true;
    setStatus('Adding...');
    let answer;
    let error;
    try {
      answer = await deps.invoke('create_website', { name, url, competitors });
      error = answerError(answer);
    } catch (err) {
      error = deps.errorText(err);
    } finally {
      busy = false;
      submitButton.disabled = false;
    }
    if (error !== null) return setStatus('Could not add the website: ' + error, true);
    const id = answer && answer.data && typeof answer.data.id === 'string' ? answer.data.id : null;
    byId('add-website-dialog').close();
    deps.toast('Website added: ' + name);
    await deps.websiteAdded(id);
  }

  return {
    bind() {
      const form = byId('add-website-form');
      form.addEventListener('submit', submit);
      holdEnterWhileComposing(form);
    },
    open() {
      byId('add-website-form').reset();
      setStatus('');
      byId('add-website-dialog').showModal();
      byId('new-website-name').focus();
    },
    close() {
      byId('add-website-dialog').close();
    },
  };
}
