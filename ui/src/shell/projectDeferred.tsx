// What a project window draws of a project, none of which the welcome screen shows, in one
// chunk of its own. A main window that shows a project from its start reads it before it first
// draws (loadProjectViewsAtStart); the welcome page reads it after its first page, with the other
// deferred views. The views' own modules read those of ./deferred.
import { deferred } from '../kit/deferred';

const projectViews = () => import('./projectViews');
export const ProjectWorkspace = deferred(() => projectViews().then((m) => m.ProjectWorkspace), 'ProjectWorkspace');
export const ShellNavigation = deferred(() => projectViews().then((m) => m.ShellNavigation), 'ShellNavigation');
export const WordCountStatusBar = deferred(() => projectViews().then((m) => m.WordCountStatusBar), 'WordCountStatusBar');
export const loadProjectViews = () => Promise.all([ProjectWorkspace, ShellNavigation, WordCountStatusBar].map((view) => view.load())).then(() => {});
