// The parts of a project window that only a project shows, read together in one chunk: the
// content column with its views and tab strip, the project navigation and the status bar.
export { ProjectWorkspace } from './ProjectWorkspace';
export { ShellNavigation } from './ShellNavigation';
export { WordCountStatusBar } from './WordCountStatusBar';
