import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { exposeForTests } from './shell/bridge';
import { App } from './shell/App';
import './styles/app.css';

exposeForTests();
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
