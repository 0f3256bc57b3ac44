import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { exposeForTests, inHost } from './native/bridge';
import { AppRoot } from './shell/AppRoot';
import { loadFirstPageViews, loadWindowBody, readers, windowBody } from './shell/windowBodies';
import { readOpeningAtStart } from './shell/openingAtStart';
import { backend, registerUsageListeners } from './native/backend';
import { readPreferencesAtStart } from './native/preferences';
import { setWorkspace } from './workspace/workspaceStore';
import { answerDraftFlushRequests } from './kit/draftFlushes';
import { leaveOutMissingFonts } from './kit/fontStack';
import './styles/app.css';

exposeForTests();
if (inHost()) {
  registerUsageListeners();
  void answerDraftFlushRequests();
}
const element = document.getElementById('root');
if (!element) throw new Error('Root element #root is missing from index.html');
// The window's body is read first, and beside it the preferences and the workspace state its
// first drawing shows (and, in a main window, the last and the recent projects), so that the
// window draws its first page at once rather than a frame without them and the page after their
// answers.
const mainWindow = windowBody() === 'main' && !readers.boardWindow() && !readers.filterWindow();
const startReads = inHost()
  ? [
      readPreferencesAtStart(() => backend.getAppPreferences()),
      backend.workspaceState().then(setWorkspace, () => {}),
      ...(mainWindow ? [readOpeningAtStart(backend)] : []),
    ]
  : [];
const bodyRead = loadWindowBody();
// While the body's code and the answers are on their way.
leaveOutMissingFonts();
void Promise.all([bodyRead, ...startReads]).then(loadFirstPageViews).then(() =>
  createRoot(element).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  ),
);
