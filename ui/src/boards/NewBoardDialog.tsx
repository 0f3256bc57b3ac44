// The "New Board" dialog: a blank board, an outline laid out by a plot framework, or a board
// from one of the templates, each made as one undo step. An outline or a template board can be
// handed on to be filled by AI generation from Story boards.
import { BookOpen, CheckSquare, Columns3, Globe, Heart, type LucideIcon, MapPin, NotebookPen, Sparkles, Users, Workflow } from 'lucide-react';
import { useState } from 'react';
import type { Backend } from '../native/backend';
import type { WorkspaceState } from '../native/types';
import { Button } from '../kit/Button';
import { Buttons, fieldClass, ModalDialog, useInitialFocus } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { isProviderUsable, type AiProviderConfig } from '../native/aiProviders';
import { boardTemplates, createBoardFromTemplate, effectiveRole, lastBoardNamed, layoutStyleId, outlineLayouts, outlineStyles, suggestedBoardName, type BoardRole } from './templates';
import type { BoardRecord, ProjectRecord } from '../native/records';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';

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
  return state.project;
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
  medium: 'novel' | 'screenplay' = 'novel',
): Promise<string> {
  const layout = style === 'none' ? null : outlineLayouts[layoutStyleId(style, medium)];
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

/** The boards a generation may read: Story boards by role, else by effective role, else every board. */
export function generationCandidates(boards: readonly BoardRecord[]): BoardRecord[] {
  const byRole = boards.filter((b) => b.role === 'story');
  if (byRole.length) return byRole;
  const byEffective = boards.filter((b) => effectiveRole(b) === 'story');
  return byEffective.length ? byEffective : [...boards];
}

/** A template board to be filled by board generation. */
export interface GenerateBoardJob {
  conversationId: string;
  targetBoardId: string;
  templateId: string;
  sourceBoardIds: string[];
  harvestExplicitTodos?: boolean;
}

/** An outline to be generated onto the new Outline board. */
export interface GenerateOutlineJob {
  conversationId: string;
  targetBoardId: string;
  sourceBoardId: string;
  style: string;
}

export type NewBoardResult = { boardId: string; generateJob?: GenerateBoardJob; generateOutlineJob?: GenerateOutlineJob };

async function requireUsableProvider(backend: Pick<Backend, 'aiProviders'>) {
  const providers = (await backend.aiProviders()) as AiProviderConfig[] | null;
  if (!Array.isArray(providers) || !providers.some((p) => p && isProviderUsable(p))) throw new Error('Configure AI under Settings → AI first.');
}

async function generationConversation(backend: Pick<Backend, 'createConversation'>, name: string, type: string): Promise<string> {
  const id = ((await backend.createConversation({ title: `Generate ${name}`, type })) as { id?: string } | null)?.id;
  if (!id) throw new Error('The conversation could not be created.');
  return id;
}

export function NewBoardDialog({
  backend,
  project,
  onComplete,
  onClose,
  onError,
}: {
  backend: Backend;
  project: ProjectRecord;
  onComplete: (result: NewBoardResult) => void;
  onClose: () => void;
  onError: (message: string | null) => void;
}) {
  const [choice, setChoice] = useState<Choice>('blank');
  const [name, setName] = useState('');
  const nameField = useInitialFocus<HTMLInputElement>();
  const [role, setRole] = useState<BoardRole>('notes');
  const [style, setStyle] = useState('story-beats');
  const [running, setRunning] = useState(false);
  const candidates = generationCandidates(project.boards);
  const [generate, setGenerate] = useState(false);
  const [sources, setSources] = useState<string[]>(() => candidates.map((b) => b.id));
  const [outlineSource, setOutlineSource] = useState(candidates[0]?.id ?? '');
  const [medium, setMedium] = useState<'novel' | 'screenplay'>('novel');
  const [harvest, setHarvest] = useState(false);
  const template = boardTemplates.find((t) => t.id === choice);
  const trimmed = name.trim();
  const missingSource = generate && (template ? sources.length === 0 : choice === 'outline' && !outlineSource);
  const disabled = trimmed === '' || running || missingSource;

  const choose = (next: Choice) => {
    setChoice(next);
    setGenerate(false);
    const chosen = boardTemplates.find((t) => t.id === next);
    if (chosen) setName(suggestedBoardName(project.boards, chosen.displayName));
    else if (next === 'outline') setName(suggestedBoardName(project.boards, 'Outline'));
  };

  const create = async () => {
    if (disabled) return;
    setRunning(true);
    onError(null);
    try {
      if (template) {
        if (generate) await requireUsableProvider(backend);
        const made = await createBoardFromTemplate(backend, template.id, trimmed, setWorkspace);
        if (!generate) return onComplete({ boardId: made.boardId });
        const boardName = (made.state.kind === 'project-open' ? made.state.project.boards.find((b) => b.id === made.boardId)?.name : undefined) ?? trimmed;
        const conversationId = await generationConversation(backend, boardName, 'generate_board');
        const generateJob: GenerateBoardJob = {
          conversationId,
          targetBoardId: made.boardId,
          templateId: template.id,
          sourceBoardIds: sources,
          ...(template.id === 'tasks' ? { harvestExplicitTodos: harvest } : {}),
        };
        onComplete({ boardId: made.boardId, generateJob });
      } else if (choice === 'outline') {
        const generating = generate && style !== 'none';
        if (generating) await requireUsableProvider(backend);
        const boardId = await createOutlineBoard(backend, trimmed, style, setWorkspace, generating ? medium : 'novel');
        if (!generating) return onComplete({ boardId });
        const conversationId = await generationConversation(backend, trimmed, 'generate_outline');
        onComplete({ boardId, generateOutlineJob: { conversationId, targetBoardId: boardId, sourceBoardId: outlineSource, style: layoutStyleId(style, medium) } });
      } else {
        const state: WorkspaceState = await backend.createBoard(trimmed, role);
        setWorkspace(state);
        const board = lastBoardNamed(projectOf(state), trimmed);
        if (!board) throw new Error('Created board was not found');
        onComplete({ boardId: board.id });
      }
    } catch (failure) {
      onError(messageOf(failure));
    } finally {
      setRunning(false);
    }
  };

  const toggleSource = (id: string, on: boolean) => setSources((held) => (on ? [...held.filter((s) => s !== id), id] : held.filter((s) => s !== id)));
  const check = 'accent-[var(--color-accent)]';
  const generateBox = (
    <label className="flex items-center gap-2 text-sm text-ink">
      <input type="checkbox" checked={generate} onChange={(e) => setGenerate(e.target.checked)} className={check} />
      Generate board from Story
    </label>
  );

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
              <select aria-label="Outline style" value={style} onChange={(e) => (setStyle(e.target.value), e.target.value === 'none' && setGenerate(false))}
                className="h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent">
                {outlineStyles.map((s) => (
                  <option key={s.value} value={s.value}>
                    {s.label}
                  </option>
                ))}
              </select>
            </label>
            {style !== 'none' && generateBox}
            {style !== 'none' && generate && (
              <div className="flex flex-col gap-3 rounded-lg border border-line bg-surface/50 p-3">
                <fieldset role="radiogroup" aria-label="Source board" className="flex flex-col gap-1">
                  <legend className="mb-1 text-[12px] font-medium text-ink-muted">Source board</legend>
                  {candidates.map((b) => (
                    <label key={b.id} className="flex items-center gap-2 text-sm text-ink">
                      <input type="radio" name="outline-source-board" checked={outlineSource === b.id} onChange={() => setOutlineSource(b.id)} className={check} />
                      {b.name}
                    </label>
                  ))}
                </fieldset>
                {style === 'story-beats' && (
                  <fieldset role="radiogroup" aria-label="Medium" className="flex items-center gap-4">
                    <legend className="mb-1 text-[12px] font-medium text-ink-muted">Medium</legend>
                    {(['novel', 'screenplay'] as const).map((value) => (
                      <label key={value} className="flex items-center gap-1.5 text-sm text-ink">
                        <input type="radio" name="outline-medium" checked={medium === value} onChange={() => setMedium(value)} className={check} />
                        {value === 'novel' ? 'Novel' : 'Screenplay'}
                      </label>
                    ))}
                  </fieldset>
                )}
              </div>
            )}
          </>
        )}
        {template && (
          <>
            <p className="text-sm text-ink-muted">Role: {template.role === 'tasks' ? 'Tasks' : 'Notes'}</p>
            {generateBox}
            {generate && (
              <div className="flex flex-col gap-3 rounded-lg border border-line bg-surface/50 p-3">
                <fieldset aria-label="Source boards" className="flex flex-col gap-1">
                  <legend className="mb-1 text-[12px] font-medium text-ink-muted">Source boards</legend>
                  {candidates.map((b) => (
                    <label key={b.id} className="flex items-center gap-2 text-sm text-ink">
                      <input type="checkbox" checked={sources.includes(b.id)} onChange={(e) => toggleSource(b.id, e.target.checked)} className={check} />
                      {b.name}
                    </label>
                  ))}
                </fieldset>
                {template.id === 'tasks' && (
                  <label className="flex items-center gap-2 text-sm text-ink">
                    <input type="checkbox" checked={harvest} onChange={(e) => setHarvest(e.target.checked)} className={check} />
                    Harvest explicit TODOs and "fix later" notes
                  </label>
                )}
              </div>
            )}
          </>
        )}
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
