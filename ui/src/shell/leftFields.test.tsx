// The fields that hold typed text until they are left or submitted: each one, typed into with the
// focus left in it, commits what it holds on every way the page is asked to flush (once, and
// nothing when nothing was typed); and no field of the page saves on blur without being one.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import type { ReactElement } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ConversationPicker } from '../ai/ChatControls';
import { ColumnLine } from '../boards/ColumnLine';
import { readCardBody, writeCardBody } from '../editor/bodyFormat';
import { CaptionBar } from '../editor/CaptionBar';
import { attachCommentsHub, reloadComments, selectComment, setCurrentCard } from '../editor/commentsHub';
import { proseExtensions } from '../editor/extensions';
import { LinkBar } from '../editor/LinkBar';
import { NoteBar } from '../editor/NoteBar';
import { ReferencesPanel } from '../editor/ReferencesPanel';
import { answerDraftFlushRequests, FLUSH_PATHS, LEFT_FIELDS, type FlushPath, type LeftField } from '../kit/draftFlushes';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import type { Backend } from '../native/backend';
import { resetBridgeForTests } from '../native/bridge';
import type { Project } from '../native/types';
import { OverrideField } from '../spelling/SpellingDialog';
import { installFakeHost } from '../test/fakeHost';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { pageSources } from '../test/pageSources';
import { areaProps, backend as answeringBackend, longProject } from '../test/workspaceArea';
import { contextFor } from './menuTestState';
import { FieldLabel } from './ProjectSettingsDialog';
import { AppTitleBar } from './TitleBar';
import { WorkspaceArea } from './WorkspaceArea';

/** A field drawn: typing into it (the focus left there), and what it has saved so far. */
interface Drawn {
  type: () => void | Promise<void>;
  saved: () => unknown[];
}

let editor: Editor | null = null;
/** A card editor's text with a bar open on it; what the bar saved is the text it wrote. */
function barOn(body: string, caret: number, draw: (editor: Editor) => ReactElement) {
  editor = new Editor({ extensions: proseExtensions(), content: readCardBody(body, false) });
  editor.commands.setTextSelection(caret);
  render(draw(editor));
  const start = writeCardBody(editor.getHTML()).trim();
  const bodies: string[] = [];
  editor.on('update', () => bodies.push(writeCardBody(editor!.getHTML()).trim()));
  return { start, saved: () => [...new Set(bodies)].filter((text) => text !== start) };
}
const typeInto = (label: string, text: string) => {
  const input = screen.getByLabelText(label);
  input.focus();
  fireEvent.change(input, { target: { value: text } });
};

/** A backend that records the calls a view makes and answers each with the project open. */
function recordingBackend(project: Project) {
  const calls: { name: string; args: unknown[] }[] = [];
  const state = { kind: 'project-open', root: '/novel', project, history: { canUndo: false, canRedo: false } };
  const backend = new Proxy({} as Record<string, unknown>, {
    get: (_, name: string) =>
      (answeringBackend as unknown as Record<string, unknown>)[name] && !/^(rename|create|update)/.test(name)
        ? (answeringBackend as unknown as Record<string, unknown>)[name]
        : (...args: unknown[]) => {
            calls.push({ name, args });
            return Promise.resolve(state);
          },
  }) as unknown as Backend;
  return { backend, saved: (name: string) => calls.filter((call) => call.name === name).map((call) => call.args) };
}
/** The project window's workspace area showing a board of `longProject`. */
function area(selection: { kind: 'board'; id: string }, session: object = {}, change: (project: Project) => Project = (p) => p) {
  const project = change(longProject(4, 'Prologue'));
  const { backend, saved } = recordingBackend(project);
  render(
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <WorkspaceArea {...areaProps(project, { selection, session })} backend={backend} />
      </TooltipProvider>
    </ShortcutBindingsProvider>,
  );
  return saved;
}

// Every field of the table: how it is drawn and typed into, and what it saves.
const FIELDS: Record<LeftField, () => Promise<Drawn> | Drawn> = {
  commentNote: async () => {
    const comment = { id: 'm1', cardId: 'c1', tag: 'note', body: 'Old note', resolved: false, anchor: { excerpt: 'lamp', start: 2, end: 6 } };
    const updates: unknown[] = [];
    const backend = {
      listInlineComments: async () => [comment],
      getAppPreferences: async () => ({}),
      updateInlineComment: async (id: string, patch: object) => (updates.push([id, patch]), comment),
    } as unknown as Backend;
    attachCommentsHub(backend);
    await act(() => reloadComments());
    act(() => {
      setCurrentCard('c1');
      selectComment('m1');
    });
    const project = { cards: [{ id: 'c1', title: 'One', body: 'A lamp here' }] } as unknown as Project;
    render(<ReferencesPanel backend={backend} project={project} onOpenCard={() => {}} onError={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    return { type: () => typeInto('Comment note', 'New note'), saved: () => updates };
  },
  captionBar: () => {
    const bar = barOn('A lamp here', 3, (e) => <CaptionBar editor={e} onClose={() => {}} />);
    return { type: () => typeInto('Caption text', 'The lamp'), saved: bar.saved };
  },
  linkBar: () => {
    const bar = barOn('A here', 3, (e) => <LinkBar editor={e} onClose={() => {}} />);
    return { type: () => typeInto('Link address', 'https://example.org'), saved: bar.saved };
  },
  noteBar: () => {
    const written: string[] = [];
    render(<NoteBar note={{ kind: 'footnote', id: '1', existing: null }} onSubmit={(text) => written.push(text)} onClose={() => {}} />);
    return { type: () => typeInto('Footnote text', 'A source'), saved: () => written };
  },
  columnLineSection: () => {
    const renamed: unknown[] = [];
    const board = { sections: { id: 'root', name: 'Act 1', children: { type: 'columns', columnIds: ['k1'] } } } as never;
    render(<ColumnLine board={board} columnId="k1" columnName="Part 1" onRename={(...args) => renamed.push(args)} />);
    return { type: () => typeInto('Section name', 'Act One'), saved: () => renamed };
  },
  boardSection: () => {
    const saved = area({ kind: 'board', id: 'story' });
    return { type: () => {
      const input = screen.getAllByLabelText('Section name')[0];
      input.focus();
      fireEvent.change(input, { target: { value: 'The first act' } });
    }, saved: () => saved('renameSection') };
  },
  newCardTitle: () => {
    const saved = area({ kind: 'board', id: 'story' });
    return {
      type: () => {
        fireEvent.click(screen.getAllByRole('button', { name: 'New card' })[0]);
        typeInto('Card title', 'A new scene');
      },
      saved: () => saved('createCard'),
    };
  },
  listCell: () => {
    const withField = (project: Project) =>
      ({
        ...project,
        fields: [{ key: 'pov', label: 'Point of view', kind: { type: 'text' } }],
        boards: project.boards.map((b) => (b.id === 'story' ? { ...b, settings: { ...b.settings, cardFaceFields: ['pov'] } } : b)),
      }) as Project;
    const saved = area({ kind: 'board', id: 'story' }, { boardDisplayMode: 'list' }, withField);
    return {
      type: () => {
        const cell = screen.getAllByRole('textbox', { name: /Point of view/ })[0];
        cell.focus();
        fireEvent.change(cell, { target: { value: 'Anna' } });
      },
      saved: () => saved('updateCardField'),
    };
  },
  timelineLabel: () => {
    const saved = area({ kind: 'board', id: 'dates' });
    return {
      type: () => {
        fireEvent.click(screen.getByRole('button', { name: 'Rename Year 0' }));
        typeInto('Timeline label', 'Year zero');
      },
      saved: () => saved('renameTimelineLabel'),
    };
  },
  conversationTitle: () => {
    const renamed: unknown[] = [];
    const current = { id: 'v1', title: 'Plot talk' };
    render(<ConversationPicker list={[current] as never} current={current} onSelect={() => {}} onNew={() => {}} onRename={(...args) => renamed.push(args)} onDelete={() => {}} />);
    return {
      type: () => {
        fireEvent.click(screen.getByRole('button', { name: 'Rename conversation' }));
        typeInto('Conversation title', 'The plot');
      },
      saved: () => renamed,
    };
  },
  projectFieldLabel: () => {
    const renamed: unknown[] = [];
    render(<FieldLabel fieldKey="pov" label="POV" onRename={async (...args) => renamed.push(args)} />);
    return { type: () => typeInto('Field label POV', 'Point of view'), saved: () => renamed };
  },
  spellingOverride: () => {
    const stored: unknown[] = [];
    render(<OverrideField label="Project language override" placeholder="" value={null} onStore={(value) => stored.push(value)} />);
    return { type: () => typeInto('Project language override', 'en-GB'), saved: () => stored };
  },
};

// Every way the page is asked to flush, as the host and the window's own title bar ask it.
let host: ReturnType<typeof installFakeHost>;
const FLUSHES: Record<FlushPath, () => Promise<void>> = {
  hostRequest: async () => {
    const answered = host.shellCalls.length;
    act(() => host.send('norvi-flush-drafts', 'null'));
    await waitFor(() => expect(host.shellCalls.slice(answered).map((call) => call.argsJson).join()).toContain('norvi-drafts-flushed'));
  },
  closeButton: async () => {
    const context = contextFor({ kind: 'project', project: {}, state: { boardOpen: true, projectWindows: [] } });
    const bar = document.createElement('div');
    document.body.append(bar);
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <AppTitleBar title="T" appInfo={null} backend={{} as never} context={context} onSelectSearchResult={() => {}} />
      </ShortcutBindingsProvider>,
      { container: bar },
    );
    fireEvent.click(within(bar).getByRole('button', { name: 'Close' }));
    await waitFor(() => expect(host.shellCalls.map((call) => call.operation)).toContain('plugin:window|close'));
    host.shellCalls.length = 0;
  },
};

beforeAll(() => {
  withoutLayout();
  withoutSizes();
  if (!globalThis.CSS?.escape) Object.assign(globalThis, { CSS: { ...globalThis.CSS, escape: (text: string) => text } });
});
beforeEach(async () => {
  host = installFakeHost({}, { 'plugin:window|close': () => null });
  await answerDraftFlushRequests();
});
afterEach(() => {
  cleanup();
  editor?.destroy();
  editor = null;
  delete window.__norviHost;
  resetBridgeForTests();
});

describe('a field holding typed text when the window goes', () => {
  it('has a drawing for every field the page declares', () => {
    expect(Object.keys(FIELDS).sort()).toEqual(Object.keys(LEFT_FIELDS).sort());
  });

  const cases = (Object.keys(LEFT_FIELDS) as LeftField[]).flatMap((field) => FLUSH_PATHS.map((path) => [field, path] as const));
  it.each(cases)('%s commits what was typed once, on the %s flush', async (field, path) => {
    const drawn = await FIELDS[field]();
    await drawn.type();
    expect(drawn.saved(), 'nothing saved while it is typed').toEqual([]);
    await FLUSHES[path]();
    await waitFor(() => expect(drawn.saved()).toHaveLength(1));
    await FLUSHES[path]();
    expect(drawn.saved()).toHaveLength(1);
  });

  it.each(cases)('%s sends nothing on the %s flush when nothing was typed', async (field, path) => {
    const drawn = await FIELDS[field]();
    await FLUSHES[path]();
    expect(drawn.saved()).toEqual([]);
  });
});

// The blur handlers of the page that save nothing, by file and handler.
const BLUR_SAVES_NOTHING: [file: string, handler: string, why: string][] = [
  ['kit/NoticeBar.tsx', 'setHeld(', 'holds the notice while the focus is in it'],
  ['shell/settings/ApplicationSettingsDialog.tsx', 'setEditing(false)', 'saves as it changes; the flag only stops the field being replaced'],
  ['aids/WordCountDialog.tsx', 'setEditing(false)', 'saves as it changes; the flag only stops the field being replaced'],
  ['boards/ContinuousDocument.tsx', 'setFocused(null)', 'tracks the focus'],
  ['boards/ContinuousDocument.tsx', 'leftTheCards(', 'tracks the focus'],
  ['boards/KanbanBoard.tsx', "title.trim() === '' && closeField(false)", 'closes the empty new card field; its text is committed by the flush'],
  ['editor/FieldsPanel.tsx', '', "saves the card, whose drafts already hold the field's value"],
  ['editor/CardTitle.tsx', '', "saves the card, whose drafts already hold the title"],
];

describe('the fields of the page that save as they are left', () => {
  it('are each declared, or save nothing of their own', () => {
    const undeclared: string[] = [];
    for (const [file, source] of Object.entries(pageSources())) {
      const registers = /\b(useFlushCommit|useLeftText)\(|<EditorBar\b/.test(source);
      for (const found of source.matchAll(/onBlur(?:Capture)?\s*[=:]\s*\{?([^\n]*)/g)) {
        const handler = found[1];
        const known = BLUR_SAVES_NOTHING.some(([f, h]) => f === file && handler.includes(h));
        if (!known && !registers) undeclared.push(`${file}: onBlur ${handler.trim()}`);
      }
    }
    expect(undeclared).toEqual([]);
  });

  it('name a field of the table where they register', () => {
    const named = Object.values(pageSources()).flatMap((source) =>
      [...source.matchAll(/(?:useFlushCommit|useLeftText)\('(\w+)'|field="(\w+)"/g)].map((found) => found[1] ?? found[2]),
    );
    expect([...new Set(named)].sort()).toEqual(Object.keys(LEFT_FIELDS).sort());
  });
});
