// What markup may call: the table of data-action names, and the one click listener that looks
// them up. A name the table does not list does nothing.
import { openCompanionHelp, recheckCompanionForChat, recheckCompanionStep } from './companion.js';
import { prefillChat } from './composer.js';
import { openServicePath } from './host.js';
import { closeDialog } from './shell.js';

// data-action name -> what a click on it does (given the element's data-arg). `app` holds the
// objects main.js makes: { session, deepLinks, navigation, websites, setup, settings, composer,
// insights, addWebsite, history, service }.
export function pageActions(app) {
  const { session } = app;
  const article = (name) => () => app.insights.article[name]();
  const setup = (name) => () => app.setup[name]();
  return {
    // setup and onboarding
    openClaudeDownload: setup('openClaudeDownload'),
    recheckSetup: setup('recheckSetup'),
    recheckCompanionStep,
    openCompanionHelp: () => openCompanionHelp(app.navigation.navigate),
    startDeviceAuth: setup('startDeviceAuth'),
    cancelDeviceAuth: setup('cancelDeviceAuth'),
    copyDeviceCode: setup('copyDeviceCode'),
    saveApiKey: setup('saveApiKey'),
    enterApp: setup('enterApp'),
    openOnboarding: setup('openOnboarding'),
    checkOnboardingDone: setup('checkOnboardingDone'),
    askSignOut: setup('askSignOut'),
    logout: setup('logout'),
    // shell
    navigate: (screen) => app.navigation.navigate(screen),
    openServicePath,
    closeDialog,
    retryService: () => app.service.retry(),
    // chat
    pickDirectory: () => session.pickDirectory(),
    refreshChat: () => session.refresh(),
    recheckCompanionForChat: () => recheckCompanionForChat(session),
    prefillChat: (text) => prefillChat(text, session.draft),
    sendChatFromInput: () => app.composer.sendFromInput(),
    // chat history
    openHistory: () => app.history.open(),
    closeHistory: () => app.history.close(),
    continueHistoryChat: () => app.history.continueChat(),
    exportHistoryChat: () => app.history.exportChat(),
    deleteHistoryChat: () => app.history.askDelete(),
    restoreDraft: () => session.draft.restore(),
    dismissDraftRestore: () => session.draft.dismiss(),
    // settings
    saveClaudeMd: () => app.settings.saveClaudeMd(),
    addCustomSkill: () => app.settings.addCustomSkill(),
    updateApiKey: () => app.settings.updateApiKey(),
    // insights
    refreshInsights: () => app.insights.refresh(),
    articleBack: article('back'),
    articleRead: article('read'),
    articleReview: article('review'),
    articleEdit: article('edit'),
    articleSave: article('save'),
    articleCancelEdit: article('cancelEdit'),
    articleAskPublish: article('askPublish'),
    articleCancelPublish: article('cancelPublish'),
    articlePostComment: article('postComment'),
    articleCommentOnArticle: article('commentOnArticle'),
    openPublishedArticle: article('openPublished'),
    // adding a website (onboarding and the sidebar)
    openAddWebsite: () => app.addWebsite.open(),
    closeAddWebsite: () => app.addWebsite.close(),
  };
}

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
