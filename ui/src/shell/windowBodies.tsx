// The window bodies, each in a chunk of its own: a window reads only the code of its own (the
// documentation and card windows none of the main window's, its AI screens among them).
import { deferred } from '../kit/deferred';

export const MainShell = deferred(() => import('./MainShell').then((m) => m.MainShell), 'MainShell');
export const DocumentationWindow = deferred(() => import('./DocumentationWindow').then((m) => m.DocumentationWindow), 'DocumentationWindow');
export const CardWindow = deferred(() => import('./CardWindow').then((m) => m.CardWindow), 'CardWindow');
export const ContinuousWindow = deferred(() => import('./ContinuousWindow').then((m) => m.ContinuousWindow), 'ContinuousWindow');
export const ProjectHistoryWindow = deferred(() => import('./ProjectHistoryWindow').then((m) => m.ProjectHistoryWindow), 'ProjectHistoryWindow');
