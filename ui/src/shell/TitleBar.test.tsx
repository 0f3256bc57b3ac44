import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import type { ActionContext } from './actionContext';
import { AppTitleBar } from './TitleBar';
import { contextFor, shortcutsFor } from './menuTestState';
import { closeReferences, openReferences } from '../editor/commentsHub';
import { toggleGrammarHighlighting } from '../grammar/grammarStore';
import { setWindow } from './windowStore';
import { mergeClassNames } from '../kit/classNames';
import { menuTriggerClass } from './MenuBar';
import { registerDraftFlush } from '../kit/draftFlushes';
import { resetBridgeForTests } from '../native/bridge';
import { installFakeHost } from '../test/fakeHost';

describe('the title bar', () => {
  it("draws a menu's name, closed and open, with the classes the merger makes of them", () => {
    const context = contextFor({ kind: 'card', project: {}, state: { boardOpen: true, kanbanBoardOpen: true, cardOpen: true, projectWindows: [] } });
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <AppTitleBar title="T" appInfo={null} backend={{} as never} context={context} onSelectSearchResult={() => {}} />
      </ShortcutBindingsProvider>,
    );
    const edit = () => screen.getByRole('menuitem', { name: 'Edit' });
    expect(edit().className).toBe(mergeClassNames(menuTriggerClass));
    fireEvent.click(edit());
    expect(edit().className).toBe(mergeClassNames(menuTriggerClass, 'bg-hover text-ink'));
    expect(edit().className).not.toBe(menuTriggerClass);
  });

  it('builds a menu from the state of the moment it opens, without being drawn anew', () => {
    // The editor's own history: it changes while nothing draws the window.
    const history = { canUndo: true, canRedo: false };
    const context = contextFor({
      kind: 'card',
      project: {},
      editor: { canUndo: () => history.canUndo, canRedo: () => history.canRedo } as never,
      state: { boardOpen: true, kanbanBoardOpen: true, cardOpen: true, editorActive: true, formatEnabled: true, projectWindows: [] },
    });
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <AppTitleBar title="T" appInfo={null} backend={{} as never} context={context} onSelectSearchResult={() => {}} />
      </ShortcutBindingsProvider>,
    );
    const redo = () => screen.getByRole('menuitem', { name: /^Redo/ }) as HTMLButtonElement;
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(redo().disabled).toBe(true);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));

    history.canRedo = true;
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(redo().disabled).toBe(false);
  });
});

describe('the title bar while typing', () => {
  // An editor session that keeps what is typed into it and has history once something is.
  const typingSession = () => {
    const session = { text: '', canUndo: () => session.text.length > 0, canRedo: () => false };
    return session;
  };

  // A window drawn again on every key, as the shell is: each drawing makes its context anew over
  // the same stores. It has no File menu, so no palette: only a build of the menus asks for the
  // accelerators, and each build asks.
  function typingWindow() {
    let asked = 0;
    // Each binding a menu item reads for its accelerator counts.
    const keys = shortcutsFor().get();
    const counted = { ...keys, bindings: new Proxy(keys.bindings, { get: (held, id) => (asked++, held[id as keyof typeof held]) }) };
    const stores = contextFor({ kind: 'card', project: {}, editor: typingSession() as never, state: { boardOpen: true, formatEnabled: true } });
    const session = stores.editor.get().session as unknown as ReturnType<typeof typingSession>;
    let type: (key: string) => void = () => {};
    function Window() {
      const [, drawn] = useState(0);
      type = (key) => {
        session.text += key;
        drawn((n) => n + 1);
      };
      const context: ActionContext = {
        ...stores,
        shortcuts: { get: () => counted },
      };
      return <AppTitleBar title="T" appInfo={null} backend={{} as never} context={context} onSelectSearchResult={() => {}} />;
    }
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <Window />
      </ShortcutBindingsProvider>,
    );
    const builds = () => asked;
    return { stores, builds, typeKeys: (text: string) => [...text].forEach((key) => act(() => type(key))) };
  }

  it('does not build the menus again for keys that change nothing they read', () => {
    const { stores, builds, typeKeys } = typingWindow();
    // The first drawing lays out no menu's entries; a menu open lays out its own on each build.
    expect(builds()).toBe(0);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(builds()).toBeGreaterThan(0);
    const before = builds();
    typeKeys('bcdefghijklmnopqrstuvwxyz'.repeat(4));
    expect(builds()).toBe(before);

    // What the menus read from a store changes, the window's or the page's: the next drawing
    // builds them again, once.
    const changes = [
      () => setWindow(stores.window, 'showEditorToolbar', false),
      () => setWindow(stores.window, 'projectWindows', [{ label: 'board-1', title: 'Plot' }]),
      () => openReferences(),
      () => void toggleGrammarHighlighting(),
    ];
    let held = before;
    for (const change of changes) {
      act(change);
      typeKeys('m');
      const once = builds();
      expect(once).toBeGreaterThan(held);
      typeKeys('ore');
      expect(builds()).toBe(once);
      held = once;
    }
    act(() => closeReferences());
  });

  it('shows the state of the moment a menu opens and runs its commands against the window\'s stores', () => {
    const { stores, typeKeys } = typingWindow();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect((screen.getByRole('menuitem', { name: /^Undo/ }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));

    typeKeys('typed');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect((screen.getByRole('menuitem', { name: /^Undo/ }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));

    typeKeys(' and more');
    // New Card runs against the window's stores: its board shows no card to put one below, so it asks for the title.
    fireEvent.click(screen.getByRole('menuitem', { name: 'Project' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /^New Card/ }));
    expect(stores.window.get().dialogs.newCard).toBe('switch');
  });
});

describe("the window's Close button", () => {
  afterEach(() => {
    cleanup();
    delete window.__norviHost;
    resetBridgeForTests();
  });

  it("closes the window once its card editors' drafts are sent", async () => {
    const log: string[] = [];
    installFakeHost({}, { 'plugin:window|close': () => void log.push('close') });
    let sent: () => void = () => {};
    const stop = registerDraftFlush(() => {
      log.push('draft flush');
      return new Promise<void>((resolve) => (sent = () => (log.push('drafts sent'), resolve())));
    });
    const context = contextFor({ kind: 'project', project: {}, state: { boardOpen: true, projectWindows: [] } });
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <AppTitleBar title="T" appInfo={null} backend={{} as never} context={context} onSelectSearchResult={() => {}} />
      </ShortcutBindingsProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(log).toEqual(['draft flush']);
    sent();
    await waitFor(() => expect(log).toEqual(['draft flush', 'drafts sent', 'close']));
    stop();
  });
});
