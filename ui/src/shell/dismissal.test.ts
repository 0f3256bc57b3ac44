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
      ['window.dialogs.reportIssue false'],
      ['window.dialogs.wordCount false'],
      ['window.dialogs.spelling false'],
      ['window.dialogs.grammarSettings false'],
      ['window.dialogs.boardSettings false'],
      ['window.dialogs.projectSettings null'],
      ['window.dialogs.newCard null'],
      ['window.dialogs.newColumn false'],
      ['window.dialogs.board null'],
      ['window.dialogs.filter null'],
      ['window.dialogs.publish null'],
      ['window.dialogs.import null'],
      ['window.newProject.open false', 'window.newProject.error null'],
      ['window.panels.ai closed'],
      ['window.dialogs.find null'],
      ['window.dialogs.snapshot false'],
    ]);
    // Every dialog the window's store holds is closed by a press but the tutorial and the update
    // dialogs, which take Escape themselves.
    const dialogs = c.window.get().dialogs;
    const left = (Object.keys(NO_DIALOGS) as (keyof typeof NO_DIALOGS)[]).filter((key) => dialogs[key] !== NO_DIALOGS[key]);
    expect(left).toEqual(['tutorial', 'updates']);
  });

  // The order Escape closes things in, as the application states it; the rows of the table that
  // it does not name (report an issue, grammar settings, new project, snapshot) may stand anywhere.
  const STATED_ORDER = [
    'application settings',
    'About',
    'word count',
    'spelling check',
    'board settings',
    'project settings',
    'the new-card dialog',
    'the new-column dialog',
    'the new-board dialog',
    'the new-timeline dialog',
    'the filter dialog',
    'publish',
    'import',
    'the AI panel',
    'project find or replace',
    'rename board',
    'delete board',
    'rename filter',
    'delete filter',
    'distraction-free mode',
  ];

  it('holds a row for everything the stated order names, in that order', () => {
    const names = DISMISSALS.map((row) => row.name);
    expect(names.filter((name) => STATED_ORDER.includes(name))).toEqual(STATED_ORDER);
  });

  it.each<[string, Partial<WindowState['dialogs']>, string]>([
    ['the new-board dialog', { board: { kind: 'new-board' } }, 'the new-board dialog'],
    ['the new-timeline dialog', { board: { kind: 'new-timeline' } }, 'the new-timeline dialog'],
    ['rename board', { board: { kind: 'rename', board: 'b' } }, 'rename board'],
    ['delete board', { board: { kind: 'delete', board: 'b' } }, 'delete board'],
    ['the filter editor', { filter: { kind: 'editor', filterId: null } }, 'the filter dialog'],
    ['rename filter', { filter: { kind: 'rename', filterId: 'f' } }, 'rename filter'],
    ['delete filter', { filter: { kind: 'delete', filterId: 'f' } }, 'delete filter'],
  ])('finds %s open at its own row', (_, dialogs, row) => {
    const c = contextFor({ state: onABoard, window: { dialogs: { ...NO_DIALOGS, ...dialogs } } });
    expect(DISMISSALS.filter((r) => r.open(c)).map((r) => r.name)).toEqual([row]);
  });

  it.each([
    ['one of the window\'s dialogs', { find: 'find' as const }, ['window.dialogs.find null']],
    // A view's own dialog (a board's Delete Card) is not the window's: the press goes on to it.
    ['a view\'s own dialog', {}, []],
  ])('leaves the AI panel open beside %s drawn over it', (_, dialogs, closed) => {
    const drawn = document.createElement('div');
    drawn.setAttribute('role', 'dialog');
    drawn.setAttribute('aria-modal', 'true');
    document.body.append(drawn);
    try {
      const c = contextFor({ state: onABoard, window: { dialogs: { ...NO_DIALOGS, ...dialogs }, panels: { ai: true } } });
      expect(pressesUntilDone(c)).toEqual(closed.length ? [closed] : []);
      expect(c.window.get().panels.ai).toBe(true);
    } finally {
      drawn.remove();
    }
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
