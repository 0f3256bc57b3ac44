// The "New Board" dialog: a blank board, an outline laid out by a plot framework, or a board
// from one of the templates, each made as one undo step.
import { BookOpen, CheckSquare, Columns3, Globe, Heart, type LucideIcon, MapPin, NotebookPen, Sparkles, Users, Workflow } from 'lucide-react';
import { useState } from 'react';
import type { Backend } from '../native/backend';
import type { WorkspaceState } from '../native/types';
import { Button } from '../kit/Button';
import { Buttons, fieldClass, ModalDialog, useInitialFocus } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { boardTemplates, createBoardFromTemplate, lastBoardNamed, layoutStyleId, outlineLayouts, outlineStyles, suggestedBoardName, type BoardRole } from './templates';
import type { ProjectRecord } from '../native/records';
import { messageOf } from '../native/errors';

const templateIcons: Record<string, LucideIcon> = {
  characters: Users,
  settings: MapPin,
  relationships: Heart,
  notes: NotebookPen,
  tasks: CheckSquare,
  worldbuilding: Globe,
  'magic-system': Sparkles,
};

const projectOf = (state: WorkspaceState): ProjectRecord => {
  if (state.kind !== 'project-open') throw new Error('Project closed');
  return state.project as unknown as ProjectRecord;
};

/**
 * Makes an outline board: a story board whose one column is replaced by the style's sections
 * and columns, grouped as one undo step. Without a layout it is a plain story board.
 */
export async function createOutlineBoard(
  backend: Pick<Backend, 'beginProjectHistoryGroup' | 'endProjectHistoryGroup' | 'createBoard' | 'applyKanbanLayout'>,
  name: string,
  style: string,
  onState: (state: WorkspaceState) => void,
): Promise<string> {
  const layout = style === 'none' ? null : outlineLayouts[layoutStyleId(style, 'novel')];
  let begun = false;
  try {
    if (layout) {
      await backend.beginProjectHistoryGroup('Create Outline board');
      begun = true;
    }
    const state: WorkspaceState = await backend.createBoard(name, 'story');
    onState(state);
    const board = lastBoardNamed(projectOf(state), name);
    if (!board) throw new Error('Outline board missing');
    if (layout) {
      const laid: WorkspaceState = await backend.applyKanbanLayout(board.id, layout);
      if (!projectOf(laid).boards.some((b) => b.id === board.id)) throw new Error('Outline board missing');
      onState(laid);
      begun = false;
      await backend.endProjectHistoryGroup();
    }
    return board.id;
  } finally {
    if (begun) await backend.endProjectHistoryGroup().catch(() => {});
  }
}

type Choice = 'blank' | 'outline' | string;

export function NewBoardDialog({
  backend,
  project,
  onWorkspaceChange,
  onCreated,
  onClose,
  onError,
}: {
  backend: Backend;
  project: ProjectRecord;
  onWorkspaceChange: (state: WorkspaceState) => void;
  onCreated: (boardId: string) => void;
  onClose: () => void;
  onError: (message: string | null) => void;
}) {
  const [choice, setChoice] = useState<Choice>('blank');
  const [name, setName] = useState('');
  const nameField = useInitialFocus<HTMLInputElement>();
  const [role, setRole] = useState<BoardRole>('notes');
  const [style, setStyle] = useState('story-beats');
  const [running, setRunning] = useState(false);
  const template = boardTemplates.find((t) => t.id === choice);
  const trimmed = name.trim();
  const disabled = trimmed === '' || running;

  const choose = (next: Choice) => {
    setChoice(next);
    const chosen = boardTemplates.find((t) => t.id === next);
    if (chosen) setName(suggestedBoardName(project.boards, chosen.displayName));
    else if (next === 'outline') setName(suggestedBoardName(project.boards, 'Outline'));
  };

  const create = async () => {
    if (disabled) return;
    setRunning(true);
    onError(null);
    try {
      let boardId: string;
      if (template) boardId = (await createBoardFromTemplate(backend, template.id, trimmed, onWorkspaceChange)).boardId;
      else if (choice === 'outline') boardId = await createOutlineBoard(backend, trimmed, style, onWorkspaceChange);
      else {
        const state: WorkspaceState = await backend.createBoard(trimmed, role);
        onWorkspaceChange(state);
        const board = lastBoardNamed(projectOf(state), trimmed);
        if (!board) throw new Error('Created board was not found');
        boardId = board.id;
      }
      onCreated(boardId);
    } catch (failure) {
      onError(messageOf(failure));
    } finally {
      setRunning(false);
    }
  };

  const option = (id: Choice, label: string, description: string, Icon: LucideIcon) => (
    <button
      key={id}
      type="button"
      aria-pressed={choice === id}
      onClick={() => choose(id)}
      className={mergeClassNames(
        'flex items-start gap-2.5 rounded-lg border p-2.5 text-left transition-colors',
        choice === id ? 'border-accent bg-accent/10' : 'border-line hover:bg-hover',
      )}
    >
      <Icon aria-hidden className={mergeClassNames('mt-0.5 size-4 shrink-0', choice === id ? 'text-accent' : 'text-ink-muted')} />
      <span className="min-w-0">
        <span className="block text-sm font-medium text-ink">{label}</span>
        <span className="block text-[12px] leading-snug text-ink-muted">{description}</span>
      </span>
    </button>
  );

  return (
    <ModalDialog label="New Board" className="w-[min(640px,94vw)]" as="form" onSubmit={() => void create()}>
      <h2 className="px-5 pt-4 text-base font-semibold text-ink">New Board</h2>
      <div className="flex max-h-[80vh] flex-col gap-4 overflow-y-auto p-5">
        <fieldset>
          <legend className="mb-2 text-sm font-medium text-ink">Choose a template</legend>
          <div className="grid grid-cols-2 gap-2">
            {option('blank', 'Blank', 'Start with one empty column.', Columns3)}
            {option('outline', 'Outline', 'Plot framework with one column per beat.', Workflow)}
            {boardTemplates.map((t) => option(t.id, t.displayName, t.description, templateIcons[t.id] ?? BookOpen))}
          </div>
        </fieldset>
        <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
          Name
          <input ref={nameField} aria-label="Name" className={fieldClass} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        {choice === 'blank' && (
          <div role="radiogroup" aria-label="Role" className="flex items-center gap-4 text-sm text-ink">
            <span className="text-ink-muted">Role</span>
            {(['story', 'notes', 'tasks'] as const).map((value) => (
              <label key={value} className="flex items-center gap-1.5">
                <input type="radio" name="board-role" checked={role === value} onChange={() => setRole(value)} className="accent-[var(--color-accent)]" />
                {{ story: 'Story', notes: 'Notes', tasks: 'Tasks' }[value]}
              </label>
            ))}
          </div>
        )}
        {choice === 'outline' && (
          <>
            <p className="text-sm text-ink-muted">Role: Story</p>
            <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
              Outline style
              <select aria-label="Outline style" value={style} onChange={(e) => setStyle(e.target.value)}
                className="h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent">
                {outlineStyles.map((s) => (
                  <option key={s.value} value={s.value}>
                    {s.label}
                  </option>
                ))}
              </select>
            </label>
          </>
        )}
        {template && <p className="text-sm text-ink-muted">Role: {template.role === 'tasks' ? 'Tasks' : 'Notes'}</p>}
        <Buttons>
          <Button type="button" variant="ghost" size="md" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" size="md" disabled={disabled}>
            {running && <span aria-hidden className="size-3.5 animate-spin rounded-full border-2 border-black/30 border-t-black" />}
            Create
          </Button>
        </Buttons>
      </div>
    </ModalDialog>
  );
}
