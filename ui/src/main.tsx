import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { exposeForTests, inHost } from './native/bridge';
import { AppRoot } from './shell/AppRoot';
import { loadWindowBody } from './shell/windowBodies';
import { registerUsageListeners } from './native/backend';
import { answerDraftFlushRequests } from './editor/draftFlushes';
import './styles/app.css';

exposeForTests();
if (inHost()) {
  registerUsageListeners();
  void answerDraftFlushRequests();
}
const element = document.getElementById('root');
if (!element) throw new Error('Root element #root is missing from index.html');
// The window's body is read first, so that the first drawing shows it.
void loadWindowBody().then(() =>
  createRoot(element).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  ),
);
