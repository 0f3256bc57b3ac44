import { acceleratorIn } from '../kit/ShortcutBindings';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTION_ROWS, TABLE, paletteCommands, pressKey, runAction } from './actions';
import { type AppMenu, type AppMenuEntry, type MenuEditorSession, buildAppMenus } from './menuModel';
import { defaultShortcutBindings } from '../kit/shortcuts';
import { contextFor, ranBy, recordStoreChanges, recording, recordingNative, recordingSave, type Shown } from './menuTestState';

type Item = Extract<AppMenuEntry, { type: 'item' }>;

// Every item of the model with the menu path it sits under ("tools/references").
const placedItems = (menus: AppMenu[]) => {
  const out: { path: string; item: Item }[] = [];
  const walk = (path: string, entries: AppMenuEntry[]) => {
    for (const e of entries) {
      if (e.type === 'item') out.push({ path, item: e });
      else if (e.type === 'submenu') walk(`${path}/${e.id}`, e.items);
      else if (e.type === 'group') walk(`${path}/${e.id}`, e.items);
    }
  };
  menus.forEach((menu) => walk(menu.id, menu.items));
  return out;
};

// Items drawn from the window's lists: recent projects, boards to create on, project windows.
const fromTheWindowsLists = (id: string) => /^(recent-|create-(note|task)-|window-)/.test(id);

const everything: Shown = {
  projectOpen: true,
  boardOpen: true,
  kanbanBoardOpen: true,
  cardOpen: true,
  shownCardId: 'c2',
  shownBoardId: 'b1',
  editorActive: true,
  formatEnabled: true,
  canUndo: true,
  canRedo: true,
  canSplitCard: true,
  canAddComment: true,
  createNoteBoards: [{ id: 'n1', name: 'Notes' }],
  canCreateFromSelection: true,
};

// A window with everything open, whose editor and native layer record what they were asked to do.
const recordingWindow = (over: Shown = {}) => {
  const calls: string[] = [];
  const c = contextFor({
    state: { ...everything, ...over },
    editor: recording(calls, 'editor.') as MenuEditorSession,
    native: recordingNative(calls),
    save: recordingSave(calls),
    // The board's order gives the card of the tab shown its previous and next card.
    project: { boards: [{ id: 'b1', name: 'Plot', columns: [{ id: 'k', name: 'Draft', placements: ['c1', 'c2', 'c3'].map((card) => ({ card })) }] }] as never },
    window: { preferences: { spelling: { checkSpellingWhileTyping: false } } as never, recents: [{ path: '/w/Novel' }] },
  });
  recordStoreChanges(c, calls);
  const callsOf = (act: () => unknown) => ranBy(c, calls, act);
  return { c, callsOf };
};

describe('the action table', () => {
  // Save Project as Template asks for the template's name.
  beforeEach(() => void vi.spyOn(window, 'prompt').mockReturnValue('Drafts'));

  it('has every id once and every shortcut on one row at most, each a known binding', () => {
    const ids = TABLE.map((row) => row.id);
    expect(new Set(ids).size).toBe(ids.length);
    const shortcuts = TABLE.flatMap((row) => ('shortcut' in row && row.shortcut ? [row.shortcut] : []));
    expect(new Set(shortcuts).size).toBe(shortcuts.length);
    const bindings = defaultShortcutBindings(false);
    expect(shortcuts.filter((id) => !(id in bindings))).toEqual([]);
  });

  // Distraction-free mode offers no AI panel: its item runs nothing there.
  it.each([
    ['outside distraction-free', {}, []],
    ['in distraction-free', { distractionFree: true }, ['ai-panel']],
    ['with screenplay formatting', { screenplayEffective: true }, []],
  ] as [string, Shown, string[]][])('places each row shown once under its menu, and its item runs what the dispatcher runs (%s)', async (_, over, idle) => {
    const { c, callsOf } = recordingWindow(over);
    const placed = placedItems(buildAppMenus(c));
    for (const row of ACTION_ROWS) {
      const found = placed.filter((p) => p.item.id === row.id);
      if (row.shown && !row.shown(c)) {
        expect(found, row.id).toEqual([]);
        continue;
      }
      expect(found.map((p) => p.path), row.id).toEqual([row.menu]);
      const { item } = found[0];
      expect(item.label).toBe(row.label);
      expect(item.accelerator).toBe(row.shortcut ? acceleratorIn(c.shortcuts.get(), row.shortcut) : undefined);
      const ran = await callsOf(() => item.onSelect?.());
      expect(ran.length > 0, row.id).toBe(!idle.includes(row.id));
      expect(ran).toEqual(await callsOf(() => runAction(row.id, c)));
    }
    // Every other item is drawn from the window's lists.
    const rows = new Set(ACTION_ROWS.map((row) => row.id));
    expect(placed.map((p) => p.item.id).filter((id) => !rows.has(id) && !fromTheWindowsLists(id))).toEqual([]);
  });

  it('gives each palette command the label and the run of its row', async () => {
    const { c, callsOf } = recordingWindow();
    const commands = paletteCommands(c);
    expect(commands.map((c) => c.id).sort()).toEqual(ACTION_ROWS.filter((row) => row.palette).map((row) => row.id).sort());
    for (const command of commands) {
      const row = ACTION_ROWS.find((r) => r.id === command.id)!;
      expect(command.label).toBe(row.label);
      expect(await callsOf(command.run)).toEqual(await callsOf(() => runAction(row.id, c)));
    }
  });

  // The rows are the table's own: a row added later is run here too.
  it.each([
    ['a project window', {}],
    ['a card window', { kind: 'card' as const }],
  ])('runs every enabled row, menu item and palette command against a fresh context of %s without throwing', (_, w) => {
    const states: Shown[] = [{}, everything, { ...everything, distractionFree: true }, { ...everything, screenplayEffective: true }];
    for (const state of states) {
      const c = contextFor({ ...w, state });
      for (const row of ACTION_ROWS) if (row.enabled(c)) expect(() => runAction(row.id, c), row.id).not.toThrow();
      const items = placedItems(buildAppMenus(contextFor({ ...w, state })));
      for (const { item } of items) if (!item.disabled) expect(() => item.onSelect?.(), item.id).not.toThrow();
      for (const command of paletteCommands(contextFor({ ...w, state }))) if (!command.disabled) expect(() => command.run(), command.id).not.toThrow();
    }
  });
});

describe('the AI tools', () => {
  // A native layer that makes the conversation asked for, or fails to.
  const nativeMaking = (made: Promise<{ id?: string } | null>) => ({ createConversation: () => made }) as never;

  it.each([
    ['analyze-story', { id: 'k1' }, { analysisConversationId: 'k1' }, null],
    ['generate-outline', { id: 'k2' }, { outlineConversationId: 'k2' }, null],
    ['analyze-story', null, {}, 'The conversation could not be created.'],
  ] as const)('%s asks the chat for the conversation it made (%j) through the window store', async (id, made, asked, error) => {
    const c = contextFor({ state: { projectOpen: true }, native: nativeMaking(Promise.resolve(made)), window: { error: 'an earlier failure', requestedCard: 'c9' } });
    runAction(id, c);
    await vi.waitFor(() => expect(c.window.get().selection).toEqual({ kind: 'chat' }));
    const held = c.window.get();
    expect(held.error).toBe(error);
    const shown = Object.fromEntries(Object.entries(held.chatRequests).filter(([, value]) => value !== null));
    expect(shown).toEqual(asked);
    // The chat takes the place of a card a timeline view was asked to show.
    expect(held.requestedCard).toBe(error ? 'c9' : null);
  });

  it('shows a failure to make the conversation over the chat', async () => {
    const c = contextFor({ state: { projectOpen: true }, native: nativeMaking(Promise.reject(new Error('offline'))) });
    runAction('generate-outline', c);
    await vi.waitFor(() => expect(c.window.get().error).toBe('offline'));
    expect(c.window.get().selection).toEqual({ kind: 'chat' });
  });
});

describe('the keys that work on the page\'s selection', () => {
  // A card's editor, an assistant's reply beside it, the composer and another editable element.
  const page = () => {
    document.body.innerHTML = `
      <div data-card-editor="c2"><div contenteditable="true" id="body"><p>Card words</p></div></div>
      <div tabindex="-1" id="reply"><p>Reply words</p></div>
      <textarea id="composer">draft</textarea>
      <div contenteditable="true" id="other"><p>Other words</p></div>`;
    const select = (id: string) => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById(id)!.querySelector('p')!);
      document.getSelection()!.removeAllRanges();
      document.getSelection()!.addRange(range);
    };
    return { select, focus: (id: string) => (document.getElementById(id) as HTMLElement).focus() };
  };
  const keys = [
    ['edit.cut', 'cut'],
    ['edit.copy', 'copy'],
    ['edit.paste', 'paste'],
    ['edit.select-all', 'selectAll'],
  ] as const;
  // Where the focus is and what is selected; the keys the card's editor then takes.
  const places: [string, string, string | null, readonly string[]][] = [
    ['the card\'s text selected in the editor', 'body', 'body', ['cut', 'copy', 'paste', 'selectAll']],
    ['a reply selected with the pointer', 'reply', 'reply', ['paste', 'selectAll']],
    ['the composer', 'composer', null, []],
    ['another editable element', 'other', 'other', []],
  ];

  it.each(places)('with %s, leaves to the engine what is not the editor\'s', async (_where, focus, selected, taken) => {
    const { select, focus: focusOn } = page();
    focusOn(focus);
    if (selected) select(selected);
    const { c, callsOf } = recordingWindow();
    const ran: string[] = [];
    for (const [shortcut, operation] of keys) {
      const answers: (boolean | void)[] = [];
      const calls = await callsOf(() => answers.push(pressKey(shortcut, c)));
      const answer = answers[0];
      // A key the editor does not take is declined, so that the engine has it.
      expect({ operation, declined: answer === false }).toEqual({ operation, declined: !calls.includes(`editor.${operation}`) });
      if (calls.includes(`editor.${operation}`)) ran.push(operation);
    }
    expect(ran).toEqual(taken);
    document.body.innerHTML = '';
  });
});
