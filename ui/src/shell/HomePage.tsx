// The welcome screen of a window without a project, and the project's own home page.
import { CalendarDays, FolderOpen, LoaderCircle, Plus, Sparkles, Target } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { useAiProviders } from '../ai/useAiProviders';
import { Button } from '../kit/Button';
import { whileBusy } from '../kit/busyControl';
import { firstControl, returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import { recentProjectDisplayName } from './homeRules';
import { GoalProgressBar, WordCountSummary } from '../aids/WordCountViews';
import { projectWordFigures, type WordCountState, wordsToday } from '../aids/wordCounts';
import type { Card, Project, RecentProject } from '../native/types';

export function WelcomeScreen({
  recents,
  restoringLastProject,
  onNewProject,
  onOpenProject,
  onOpenRecent,
}: {
  recents: RecentProject[];
  restoringLastProject: boolean;
  onNewProject: () => void;
  onOpenProject: () => void;
  onOpenRecent: (path: string) => void;
}) {
  if (restoringLastProject) {
    return (
      <div aria-busy aria-live="polite" className="flex h-full flex-col items-center justify-center gap-2 text-ink-muted">
        <LoaderCircle aria-hidden className="size-6 animate-spin text-accent" />
        <p className="text-sm font-medium text-ink">Opening project…</p>
        <p className="text-sm">Restoring your last project.</p>
      </div>
    );
  }
  return <Welcome recents={recents} onNewProject={onNewProject} onOpenProject={onOpenProject} onOpenRecent={onOpenRecent} />;
}

function Welcome({ recents, onNewProject, onOpenProject, onOpenRecent }: { recents: RecentProject[]; onNewProject: () => void; onOpenProject: () => void; onOpenRecent: (path: string) => void }) {
  // Where the focus rests on the welcome page: the first recent project, else "New Project".
  const page = useRef<HTMLElement>(null);
  useFocusRestingPlace(useCallback(() => page.current?.querySelector<HTMLElement>('a[href="#open-recent"]') ?? firstControl(page.current), []));
  // A recent project found missing as it is opened is drawn again without its link: the focus
  // the link held goes to the resting place.
  useEffect(() => returnFocusWhenSettled(), [recents]);
  return (
    <div className="flex h-full items-center justify-center overflow-y-auto p-8">
      <section ref={page} aria-label="Welcome" className="w-[min(520px,100%)]">
        <h1 className="text-3xl font-semibold tracking-tight text-ink">Welcome</h1>
        <p className="mt-2 text-sm text-ink-muted">A project is a folder on your disk. Each open project gets its own window.</p>
        <div className="mt-6 flex gap-2">
          <Button type="button" variant="primary" size="md" onClick={onNewProject}>
            <Plus /> New Project
          </Button>
          <Button type="button" variant="outline" size="md" onClick={onOpenProject}>
            <FolderOpen /> Open a project folder
          </Button>
        </div>
        {recents.length > 0 && (
          <div className="mt-8">
            <h2 className="text-[12px] font-semibold uppercase tracking-wider text-ink-faint">Recent projects</h2>
            <ul className="mt-2 flex flex-col gap-1">
              {recents.slice(0, 5).map((recent) => {
                const name = recentProjectDisplayName(recent);
                return (
                  <li key={recent.path}>
                    {recent.missing ? (
                      <div className="rounded-md px-2 py-1.5 text-ink-faint">
                        <div className="text-sm">{name} (missing)</div>
                        <div className="truncate text-[12px]">{recent.path}</div>
                      </div>
                    ) : (
                      <a
                        href="#open-recent"
                        onClick={(e) => {
                          e.preventDefault();
                          onOpenRecent(recent.path);
                        }}
                        className="block rounded-md px-2 py-1.5 hover:bg-hover"
                      >
                        <div className="text-sm font-medium text-ink">{name}</div>
                        <div className="truncate text-[12px] text-ink-muted">{recent.path}</div>
                      </a>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        )}
      </section>
    </div>
  );
}

function Box({ title, children, action }: { title: string; children: React.ReactNode; action?: React.ReactNode }) {
  return (
    <section aria-label={title} className="rounded-xl border border-line bg-panel/80 p-4">
      <div className="mb-3 flex items-center gap-2">
        <h2 className="text-sm font-semibold text-ink">{title}</h2>
        <div className="ml-auto">{action}</div>
      </div>
      {children}
    </section>
  );
}

const cardButton = 'block w-full truncate rounded-md px-2 py-1 text-left text-sm text-ink hover:bg-hover';

function CardButtons({ cards, empty, onOpen }: { cards: (Card | undefined)[]; empty: string; onOpen: (id: string) => void }) {
  const shown = cards.filter((card): card is Card => !!card);
  if (shown.length === 0) return <p className="text-sm text-ink-muted">{empty}</p>;
  return (
    <ul>
      {shown.map((card) => (
        <li key={card.id}>
          <button type="button" className={cardButton} onClick={() => onOpen(card.id)}>
            {card.title || 'Untitled'}
          </button>
        </li>
      ))}
    </ul>
  );
}

export interface HomePageProps {
  backend: Backend;
  project: Project;
  recentOpenedCardIds: string[];
  onOpenSettingsAi: () => void;
  onNewProject: () => void;
  onSelectBoard: (boardId: string) => void;
  onOpenCard: (cardId: string) => void;
  onOpenWordCount: () => void;
  onStartChat: (conversationId: string) => void;
  onError: (message: string | null) => void;
}

function AskAi({
  backend,
  onStartChat,
  onError,
}: {
  backend: Backend;
  onStartChat: (conversationId: string) => void;
  onError: (message: string | null) => void;
}) {
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const send = async () => {
    const content = text.trim();
    if (!content || sending) return;
    setSending(true);
    try {
      const conversation: { id: string } = await backend.createConversation({ type: 'chat' });
      await backend.appendMessage(conversation.id, { role: 'user', content });
      setText('');
      onStartChat(conversation.id);
    } catch (failure) {
      onError(String(failure));
    } finally {
      setSending(false);
    }
  };
  return (
    <form
      aria-label="Ask AI"
      className="flex items-end gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        void send();
      }}
    >
      <Sparkles aria-hidden className="mb-2 size-4 shrink-0 text-accent" />
      <textarea
        aria-label="Ask AI"
        rows={2}
        value={text}
        placeholder="Start a conversation…"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.shiftKey) {
            e.preventDefault();
            void send();
          }
        }}
        className="min-w-0 flex-1 resize-none rounded-md border border-line bg-surface px-2.5 py-1.5 text-sm text-ink placeholder:text-ink-faint"
      />
      <Button type="submit" variant="primary" size="md" disabled={text.trim() === ''} {...whileBusy(sending)}>
        Send
      </Button>
    </form>
  );
}

export function HomePage(props: HomePageProps) {
  const { backend, project } = props;
  const [providersFailed, setProvidersFailed] = useState(false);
  const shared = useAiProviders(backend, () => setProvidersFailed(true)).providers;
  const providers = shared ? shared.length : providersFailed ? 0 : null;
  const [counts, setCounts] = useState<WordCountState | null>(null);
  useEffect(() => {
    let live = true;
    backend.getWordCountState().then(
      (state: WordCountState) => live && setCounts(state),
      () => live && setCounts(null),
    );
    return () => {
      live = false;
    };
  }, [backend, project]);

  const byId = new Map(project.cards.map((card) => [card.id, card]));
  const taskCards = project.boards
    .filter((b) => b.role === 'tasks')
    .flatMap((b) => (b.columns ?? []).flatMap((c) => (c.placements ?? []).map((p) => byId.get(p.card))))
    .filter((card) => !!card);
  const recent = props.recentOpenedCardIds.map((id) => byId.get(id)).filter((card) => !!card);
  const settings = counts?.settings ?? {};
  // Where the focus rests on the home page: its first control.
  const page = useRef<HTMLElement>(null);
  useFocusRestingPlace(useCallback(() => firstControl(page.current), []));

  return (
    <section ref={page} aria-label="Home" className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-4xl flex-col gap-4 p-6">
        <h1 className="text-2xl font-semibold tracking-tight text-ink">Home</h1>
        <section aria-label="Ask AI" className="rounded-xl border border-line bg-panel/80 p-4 text-sm">
          {providers === null ? (
            <p className="text-ink-muted">Loading…</p>
          ) : providers > 0 ? (
            <AskAi backend={backend} onStartChat={props.onStartChat} onError={props.onError} />
          ) : (
            <div className="flex items-center gap-3">
              <Sparkles aria-hidden className="size-4 shrink-0 text-accent" />
              <p className="min-w-0 flex-1 text-ink-muted">
                Optional AI is not configured. Sign in under Settings → AI, or continue with tips, stats, and boards below.
              </p>
              <Button type="button" variant="accent" size="md" onClick={props.onOpenSettingsAi}>
                Configure AI
              </Button>
            </div>
          )}
        </section>
        <Box
          title="Project progress"
          action={
            <Button type="button" variant="outline" size="sm" onClick={props.onOpenWordCount}>
              Open Word Count
            </Button>
          }
        >
          {!counts ? (
            <p className="text-sm text-ink-muted">Word count unavailable.</p>
          ) : (
            <div className="flex flex-col gap-4">
              {((settings.dailyGoalWords ?? 0) > 0 || (settings.manuscriptGoalWords ?? 0) > 0) && (
                <section aria-label="Writing goals" className="grid gap-3 sm:grid-cols-2">
                  {(settings.dailyGoalWords ?? 0) > 0 && (
                    <div className="rounded-lg border border-line p-3">
                      <div className="mb-2 flex items-center gap-2 text-sm font-medium">
                        <CalendarDays aria-hidden className="size-4 text-ink-muted" /> Daily output
                      </div>
                      <p className="mb-2 text-[12px] text-ink-muted">Today toward your daily goal.</p>
                      <GoalProgressBar label="Today" value={wordsToday(counts)} goal={settings.dailyGoalWords} />
                    </div>
                  )}
                  {(settings.manuscriptGoalWords ?? 0) > 0 && (
                    <div className="rounded-lg border border-line p-3">
                      <div className="mb-2 flex items-center gap-2 text-sm font-medium">
                        <Target aria-hidden className="size-4 text-ink-muted" /> Manuscript length
                      </div>
                      <p className="mb-2 text-[12px] text-ink-muted">Toward your manuscript goal.</p>
                      <GoalProgressBar label="Manuscript" value={projectWordFigures(project, settings).manuscriptWords} goal={settings.manuscriptGoalWords} />
                    </div>
                  )}
                </section>
              )}
              <WordCountSummary project={project} settings={settings} />
            </div>
          )}
        </Box>
        <div className="grid gap-4 md:grid-cols-2">
          <Box title="Getting started">
            <ul className="mb-3 list-disc pl-5 text-sm text-ink-muted">
              <li>Open boards from the left nav; cards hold your scenes and notes.</li>
              <li>Use Chat for longer AI conversations; the AI sidebar is for quick asides.</li>
              <li>Tools → AI Tools → Analyze story runs a structured pass without rewriting prose.</li>
            </ul>
            <Button type="button" variant="outline" size="sm" onClick={props.onNewProject}>
              Create new project
            </Button>
          </Box>
          <Box title="Boards">
            <ul className="flex flex-col gap-0.5">
              {project.boards.map((board) => (
                <li key={board.id}>
                  <button type="button" className={cardButton} onClick={() => props.onSelectBoard(board.id)}>
                    {board.name}
                  </button>
                </li>
              ))}
            </ul>
          </Box>
          <Box title="To-dos">
            <CardButtons cards={taskCards} empty="No tasks board yet." onOpen={props.onOpenCard} />
          </Box>
          <Box title="Recently opened">
            <CardButtons cards={recent} empty="Open a card to see it here." onOpen={props.onOpenCard} />
          </Box>
        </div>
      </div>
    </section>
  );
}
