// New Card from the menus, the palette and the shortcuts: an "Untitled" card below the card the
// window shows, on its board, as one step of the project's history; the New Card prompt where
// there is no card to put it below. A project window and a card window each make it their own
// way, chosen here by the window's kind.
import { messageOf } from '../native/errors';
import { asBoardRecord } from '../native/records';
import { projectOf } from '../native/types';
import { type ActionContext, runInWindow, showError, shownBoardOf } from './actionContext';
import { afterSplit } from './cardOpening';
import { type CurrentCardSources, createCardBelow, newCardBelowPosition } from './shellDialogRules';
import { shownSession, updateBoardSession } from './windowSessions';
import { type NewCardMode, highlightOn, noteSplitSource, setDialog, setWindow } from './windowStore';

type NewCardContext = Pick<ActionContext, 'workspace' | 'window' | 'editor' | 'native'>;

/** Makes the card (`mode` says whether a project window opens it or leaves it on the board); a failure shows in the window's banner. */
export function newCard(c: NewCardContext, mode: NewCardMode = 'switch'): Promise<void> {
  return (c.window.get().kind === 'card' ? inCardWindow(c) : inProjectWindow(c, mode)).catch((failure: unknown) => showError(c)(messageOf(failure)));
}

// The board shown's card below which the new one goes, once the focused editor has saved its card;
// the prompt where there is none. Answers the card made, or null.
async function makeBelow(c: NewCardContext, mode: NewCardMode, sources: CurrentCardSources) {
  const project = projectOf(c.workspace.current());
  const board = shownBoardOf(c);
  const position = project && board ? newCardBelowPosition(asBoardRecord(board), sources) : null;
  if (!project || !board || !position) {
    setDialog(c.window, 'newCard', mode);
    return null;
  }
  await c.editor.get().save?.();
  const created = await createCardBelow(c.native, (call) => runInWindow(c, call), project, board.id, position);
  return created && { created, board: board.id, below: position.card };
}

// A project window: on the board's tab the card is highlighted and, with "switch", opened as the
// window opens cards; over a card tab or the continuous document it takes its place there
// ("switch") or opens beside it ("stay").
async function inProjectWindow(c: NewCardContext, mode: NewCardMode): Promise<void> {
  const session = shownSession(c);
  const made = await makeBelow(c, mode, { ...session, highlight: highlightOn(c.window.get(), shownBoardOf(c)?.id) });
  if (!made) return;
  if (mode === 'switch') noteSplitSource(c.window, made.created, made.below);
  if (session.activeTab === 'board' && !session.continuousDocumentOpen) {
    if (mode !== 'switch') return;
    setWindow(c.window, 'highlight', { board: made.board, cell: made.created });
    c.window.get().cardOpener?.(made.created);
  } else updateBoardSession(c, c.window.get().selection, (s) => afterSplit(s, made.below, made.created, mode));
}

// A card window: the card goes below the window's own card and the window shows it.
async function inCardWindow(c: NewCardContext): Promise<void> {
  const shown = c.window.get().windowCard;
  if (!projectOf(c.workspace.current()) || shown === null) return;
  const made = await makeBelow(c, 'switch', { activeTab: shown, highlight: null });
  if (made) c.window.get().cardOpener?.(made.created);
}
