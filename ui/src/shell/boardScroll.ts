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
 * Follows the window's store: the board's offsets are kept as its tab is left, and put back on
 * the next frame when it is shown again (once per showing; another tab forgets what was put
 * back). Answers a function that stops following.
 */
export function keepBoardScroll(c: WindowStores): () => void {
  let shown = boardTabOf(c.window.get());
  let restored: string | null = null;
  let frame = 0;
  const restore = (key: string) => {
    restored = key;
    const { scrollLeft, scrollTop } = (c.window.get().sessions[key] ?? defaultBoardSession()).layout;
    let frames = 0;
    const attempt = () => {
      if (restored !== key || shown?.key !== key) return;
      const element = scrollElement();
      // A view drawn later (one loaded on demand), or whose content is not yet as long as the
      // offsets, is waited for a little.
      const reaches = !!element && element.scrollWidth - element.clientWidth >= scrollLeft && element.scrollHeight - element.clientHeight >= scrollTop;
      if (!reaches && ++frames < VIEW_WAIT_FRAMES) {
        frame = requestAnimationFrame(attempt);
        return;
      }
      if (!element) return;
      element.scrollLeft = scrollLeft;
      element.scrollTop = scrollTop;
    };
    frame = requestAnimationFrame(attempt);
  };
  const follow = () => {
    const next = boardTabOf(c.window.get());
    if (next?.key === shown?.key && next?.mode === shown?.mode) return;
    const left = shown;
    shown = next;
    // The store changes before the page is drawn anew: the view of the tab left is still there.
    if (left) storeOffsets(c, left.key);
    if (!next) restored = null;
    else if (restored !== next.key) restore(next.key);
  };
  if (shown) restore(shown.key);
  const stop = c.window.subscribe(follow);
  return () => {
    stop();
    cancelAnimationFrame(frame);
  };
}
