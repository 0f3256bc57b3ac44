// The window bodies, each in a chunk of its own: a window reads only the code of its own (the
// documentation and card windows none of the main window's, its AI screens among them). The
// page reads its window's body before it first draws (loadWindowBody), so that the window draws
// the body at once rather than after a wait for it.
import { deferred, type DeferredView } from '../kit/deferred';

const param = (name: string) => new URLSearchParams(window.location.search).get(name);
const valueOf = (name: string) => param(name) || null;

export const readers = {
  copyProgress: () => param('copyProgress') === '1',
  docsWindow: () => param('docsWindow') !== null,
  projectHistory: () => param('projectHistory') === '1',
  cardWindow: () => valueOf('cardWindow'),
  originBoard: () => valueOf('originBoard'),
  originFilter: () => valueOf('originFilter'),
  continuousWindow: () => valueOf('continuousWindow'),
  boardWindow: () => valueOf('boardWindow'),
  filterWindow: () => valueOf('filterWindow'),
};

export type WindowBody = 'copy-progress' | 'docs' | 'project-history' | 'card' | 'continuous' | 'main';

/** The body a window mounts, by the first parameter of its address that applies. */
export function windowBody(): WindowBody {
  if (readers.copyProgress()) return 'copy-progress';
  if (readers.docsWindow()) return 'docs';
  if (readers.projectHistory()) return 'project-history';
  if (readers.cardWindow()) return 'card';
  if (readers.continuousWindow()) return 'continuous';
  return 'main';
}

// A window's body is read by its own window only.
const BODY = { ahead: false };
let mainFirstPage: (() => Promise<void>) | null = null;
export const MainShell = deferred(
  () =>
    import('./MainShell').then((m) => {
      mainFirstPage = m.loadFirstPage;
      return m.MainShell;
    }),
  'MainShell',
  BODY,
);
export const DocumentationWindow = deferred(() => import('./DocumentationWindow').then((m) => m.DocumentationWindow), 'DocumentationWindow', BODY);
export const CardWindow = deferred(() => import('./CardWindow').then((m) => m.CardWindow), 'CardWindow', BODY);
export const ContinuousWindow = deferred(() => import('./ContinuousWindow').then((m) => m.ContinuousWindow), 'ContinuousWindow', BODY);
export const ProjectHistoryWindow = deferred(() => import('./ProjectHistoryWindow').then((m) => m.ProjectHistoryWindow), 'ProjectHistoryWindow', BODY);

const bodies: Record<WindowBody, Pick<DeferredView<object>, 'load'> | null> = {
  'copy-progress': null,
  docs: DocumentationWindow,
  'project-history': ProjectHistoryWindow,
  card: CardWindow,
  continuous: ContinuousWindow,
  main: MainShell,
};

/** Fetches the code of this window's body; settles once it has arrived (or could not be read). */
export const loadWindowBody = (): Promise<void> => bodies[windowBody()]?.load() ?? Promise.resolve();

/**
 * Once the body's code and the window's first answers are here: fetches the code of the views
 * the body's first page draws that are not the body's own (settles at once when there are none).
 */
export const loadFirstPageViews = (): Promise<void> => (windowBody() === 'main' && mainFirstPage ? mainFirstPage() : Promise.resolve());
