import { describe, expect, it } from 'vitest';
import { DISMISSALS, dismissTop } from './dismissal';
import { contextFor, recordStoreChanges, type Shown } from './menuTestState';
import { NO_DIALOGS, type WindowState, closedNewProject, setDialogWriting } from './windowStore';

// Presses Escape until nothing is left to close: the change each press made, in order.
function pressesUntilDone(c: ReturnType<typeof contextFor>): string[][] {
  const presses: string[][] = [];
  for (let i = 0; i <= DISMISSALS.length; i++) {
    const calls: string[] = [];
    const stop = recordStoreChanges(c, calls);
    const taken = dismissTop(c);
    stop();
    if (!taken) return presses;
    presses.push(calls);
  }
  throw new Error('Escape never ran out of things to close');
}

// A project window on a board, with every dialog and panel Escape closes open at once.
const everythingOpen: Partial<WindowState> = {
  dialogs: {
    settings: 'general',
    about: true,
    reportIssue: true,
    wordCount: true,
    find: 'replace',
    spelling: true,
    grammarSettings: true,
    newColumn: true,
    board: { kind: 'new-board' },
    boardSettings: true,
    projectSettings: 'fields',
    snapshot: true,
    tutorial: true,
    import: 'file',
    publish: { entry: null },
    updates: true,
    filter: { kind: 'editor', filterId: null },
    newCard: 'stay',
  },
  newProject: { ...closedNewProject, open: true, error: 'A folder of that name is there' },
  panels: { ai: true },
};
const onABoard: Shown = { kanbanBoardOpen: true };

describe('Escape in a project window', () => {
  it('closes what is open one press at a time, topmost first, and leaves what it does not close', () => {
    const c = contextFor({ state: onABoard, window: everythingOpen });
    expect(pressesUntilDone(c)).toEqual([
      ['window.dialogs.settings null'],
      ['window.dialogs.about false'],
      ['window.dialogs.publish null'],
      ['window.dialogs.import null'],
      ['window.dialogs.reportIssue false'],
      ['window.newProject.open false', 'window.newProject.error null'],
      ['window.panels.ai closed'],
      ['window.dialogs.find null'],
      ['window.dialogs.wordCount false'],
      ['window.dialogs.grammarSettings false'],
      ['window.dialogs.spelling false'],
      ['window.dialogs.projectSettings null'],
      ['window.dialogs.boardSettings false'],
      ['window.dialogs.newCard null'],
      ['window.dialogs.newColumn false'],
      ['window.dialogs.filter null'],
      ['window.dialogs.board null'],
      ['window.dialogs.snapshot false'],
    ]);
    // Every dialog the window's store holds is closed by a press but the tutorial and the update
    // dialogs, which take Escape themselves.
    const dialogs = c.window.get().dialogs;
    const left = (Object.keys(NO_DIALOGS) as (keyof typeof NO_DIALOGS)[]).filter((key) => dialogs[key] !== NO_DIALOGS[key]);
    expect(left).toEqual(['tutorial', 'updates']);
  });

  it.each(['publish', 'import'] as const)('leaves the %s dialog open while it writes, and takes the press', (key) => {
    const c = contextFor({ state: onABoard, window: { dialogs: { ...NO_DIALOGS, [key]: everythingOpen.dialogs![key] } } });
    setDialogWriting(c.window, key, true);
    expect(dismissTop(c)).toBe(true);
    expect(c.window.get().dialogs[key]).not.toBeNull();
    setDialogWriting(c.window, key, false);
    dismissTop(c);
    expect(c.window.get().dialogs[key]).toBeNull();
  });

  it.each([
    ['leaves distraction-free mode while an editor is focused', { ...onABoard, distractionFree: true, editorActive: true }, true],
    ['declines in distraction-free mode without an editor', { ...onABoard, distractionFree: true }, false],
    // The AI panel the window cannot show beside no board is not what Escape closes.
    ['declines with the AI panel asked open beside no board', {}, false],
  ] as [string, Shown, boolean][])('%s', (_, state, taken) => {
    const c = contextFor({ state, window: { panels: { ai: true } } });
    expect(dismissTop(c)).toBe(taken);
    expect(c.window.get().distractionFree).toBe(!!state.distractionFree && !taken);
  });
});
