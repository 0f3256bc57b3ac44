// A board's scroll position across its tabs: the offsets of the element its view marks
// `data-board-scroll` are kept in the board's session (`layout`) as the window leaves the board's
// own tab (another tab activated, the display mode switched, another workspace chosen, the board
// popped out), and put back when the board's tab is shown again. Whatever view marks its
// scrolling element so is kept; the shell names none of them.
import { type BoardSession, boardSessionKey, defaultBoardSession } from '../native/uiSession';
import type { WindowStores } from './actionContext';
import { replaceSessions } from './windowSessions';
import { NO_SESSIONS, type WindowState } from './windowStore';

export const BOARD_SCROLL = '[data-board-scroll]';

/** Frames the view of a board's tab is waited for (drawn, and long enough for its offsets) before they are put back. */
const VIEW_WAIT_FRAMES = 30;

interface BoardTab {
  key: string;
  mode: BoardSession['boardDisplayMode'];
}

/** The board (or filter) whose own tab the window shows, with its display mode; null on any other tab, or before the sessions are read. */
function boardTabOf(w: WindowState): BoardTab | null {
  const key = boardSessionKey(w.selection);
  if (!key || w.sessions === NO_SESSIONS) return null;
  const session = w.sessions[key] ?? defaultBoardSession();
  return session.activeTab === 'board' ? { key, mode: session.boardDisplayMode } : null;
}

const scrollElement = () => document.querySelector<HTMLElement>(BOARD_SCROLL);

/** Keeps the offsets of the view still drawn in the session of `key`. */
function storeOffsets(c: WindowStores, key: string) {
  const element = scrollElement();
  if (!element) return;
  const layout = { scrollLeft: element.scrollLeft, scrollTop: element.scrollTop };
  const held = c.window.get().sessions;
  const session = held[key] ?? defaultBoardSession();
  if (session.layout.scrollLeft === layout.scrollLeft && session.layout.scrollTop === layout.scrollTop) return;
  replaceSessions(c, { ...held, [key]: { ...session, layout } });
}

/**
 * Follows the window's store: the board's offsets are kept as its tab is left, and put back when
 * it is shown again (once per showing; another tab forgets what was put back). A view drawn anew
 * (one whose code arrives later, or that takes the place of a card's tab) has them as it is
 * drawn, before anything else can scroll it; one kept through the change (the display mode
 * switched) on the next frame. Answers a function that stops following.
 */
export function keepBoardScroll(c: WindowStores): () => void {
  let shown = boardTabOf(c.window.get());
  let restored: string | null = null;
  let stopWaiting = () => {};
  const restore = (key: string) => {
    stopWaiting();
    restored = key;
    const { scrollLeft, scrollTop } = (c.window.get().sessions[key] ?? defaultBoardSession()).layout;
    // The view still drawn: the one kept through the change, or the one of the tab left.
    const before = scrollElement();
    let frames = 0;
    let frame = 0;
    /** Puts the offsets back once the view reaches them (or `anyway`); answers whether the wait is over. */
    const put = (anyway: boolean): boolean => {
      if (restored !== key || shown?.key !== key) return true;
      const element = scrollElement();
      if (element && element !== before && (element.scrollLeft !== 0 || element.scrollTop !== 0)) {
        // Drawn anew, the view started at its origin: moved since, it was scrolled (by the
        // author, or to show what took the focus) while it was still too short, and stays so.
        return true;
      }
      const reaches = !!element && element.scrollWidth - element.clientWidth >= scrollLeft && element.scrollHeight - element.clientHeight >= scrollTop;
      if (!reaches && !anyway) return false;
      if (!element) return true;
      element.scrollLeft = scrollLeft;
      element.scrollTop = scrollTop;
      return true;
    };
    // The page's changes are observed as they are made, before the next task (an input, a
    // frame): a view drawn anew is seen before it can be scrolled. A view drawn later (one loaded
    // on demand), or whose content is not yet as long as the offsets, is waited for a little.
    const drawn = new MutationObserver(() => {
      const element = scrollElement();
      if (element && element !== before && put(false)) stopWaiting();
    });
    const onFrame = () => {
      if (put(++frames >= VIEW_WAIT_FRAMES)) stopWaiting();
      else frame = requestAnimationFrame(onFrame);
    };
    stopWaiting = () => {
      drawn.disconnect();
      cancelAnimationFrame(frame);
      stopWaiting = () => {};
    };
    drawn.observe(document.body, { childList: true, subtree: true });
    frame = requestAnimationFrame(onFrame);
  };
  const follow = () => {
    const next = boardTabOf(c.window.get());
    if (next?.key === shown?.key && next?.mode === shown?.mode) return;
    const left = shown;
    shown = next;
    // The store changes before the page is drawn anew: the view of the tab left is still there.
    if (left) storeOffsets(c, left.key);
    if (!next) {
      restored = null;
      stopWaiting();
    } else if (restored !== next.key) restore(next.key);
  };
  if (shown) restore(shown.key);
  const stop = c.window.subscribe(follow);
  return () => {
    stop();
    stopWaiting();
  };
}
