// The tests draw the deferred views as the application does once their chunks are here: the
// modules that declare deferred views are read first, then every chunk is fetched, the window
// bodies' among them.
import '../shell/deferred';
import '../shell/windowBodies';
import '../boards/filterDialogs';
import '../import/ShellImportDialog';
import '../publish/ShellPublishDialog';
import { loadDeferredViews } from '../kit/deferred';

await loadDeferredViews('all');
