// The tests draw the deferred views as the application does once their chunks are here.
import { loadDeferredViews } from '../shell/deferred';

await loadDeferredViews();
