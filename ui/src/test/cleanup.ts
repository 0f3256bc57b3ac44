// The test files of a worker share one page (see the test settings in vite.config.ts). Each file
// starts as it would on a page of its own: an empty document, no desktop host and no event
// connection to an earlier file's host. Each test takes down what it drew: the testing library's
// own automatic clean-up is set up only by the first file that loads it.
import { cleanup } from '@testing-library/react';
import { afterAll, afterEach } from 'vitest';
import { resetBridgeForTests } from '../native/bridge';
import { stopWaitingFocusReturns } from '../kit/focusReturn';
import { resetCommentsHubForTests } from '../editor/commentsHub';

document.head.replaceChildren();
document.body.replaceChildren();
delete window.__norviHost;
delete window.__norvi;
resetBridgeForTests();
// The comments of an earlier file (its drafts of a card's body, its selection) are no part of this one.
resetCommentsHubForTests();

afterEach(() => {
  cleanup();
  // A focus return asked for by what a test drew would otherwise land in the next test's drawing.
  stopWaitingFocusReturns();
});

// An editor view reads the page's selection a few milliseconds after the page changed, on a timer
// of its own that taking the editor down leaves set. Each file waits past it before the worker may
// take its page away, so that the timer still finds one.
afterAll(() => new Promise((resolve) => setTimeout(resolve, 50)));
