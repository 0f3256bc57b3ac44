// The test files of a worker share one page (see the test settings in vite.config.ts). Each file
// starts as it would on a page of its own: an empty document, no desktop host and no event
// connection to an earlier file's host. Each test takes down what it drew: the testing library's
// own automatic clean-up is set up only by the first file that loads it.
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { resetBridgeForTests } from '../native/bridge';

document.head.replaceChildren();
document.body.replaceChildren();
delete window.__norviHost;
delete window.__norvi;
resetBridgeForTests();

afterEach(() => {
  cleanup();
});
