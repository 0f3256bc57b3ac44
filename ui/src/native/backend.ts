// The user interface's one adapter to the native side. The plain methods are generated from
// the command table; the few that reshape arguments or answers, use the desktop host's own
// dialogs or follow native events are written here.
import { invoke, listen, shellOp, type Unlisten } from './bridge';
import {
  type CommandAnswer,
  type CommandArgs,
  type CommandEntry,
  type CommandName,
  commandTable,
  type LooseKey,
  type TableMethod,
} from './commandTable';
import { type CardWindowGeometry, type UiSession, normalizeUiSession } from './uiSession';
import { checkForUpdates, fetchReleaseNotesUrl } from './updates';
import { normalizeStoredConversation } from './conversation';
import type { NativeEvents } from './generated/nativeCommands';

// A parameter's type: its argument's, or unknown for a key the command does not read or one sent loosely.
type ParamOf<A, K, Loose> = K extends Loose ? unknown : K extends keyof A ? A[K] : unknown;
// A parameter may be left out when it has a default or its argument takes null (sent for it).
type MayLeaveOut<A, K, D> = K extends keyof D ? true : null extends ParamOf<A, K, never> ? true : false;
// The parameters of a table method: one per key, in key order; trailing ones that may be left out are optional.
type ParamList<A, Keys, D, Loose> = Keys extends readonly [infer K, ...infer Rest]
  ? ParamList<A, Rest, D, Loose> extends infer P extends unknown[]
    ? MayLeaveOut<A, K, D> extends true
      ? [] extends P
        ? [ParamOf<A, K, Loose>?, ...P]
        : [ParamOf<A, K, Loose> | undefined, ...P]
      : [ParamOf<A, K, Loose>, ...P]
    : never
  : [];

type TableEntry<M extends TableMethod> = (typeof commandTable)[M];
type CommandOf<M extends TableMethod> = TableEntry<M>['command'];

/** A table method: its command's arguments as parameters in key order, answering its command's answer. */
export type TableMethodType<M extends TableMethod> = (
  ...params: ParamList<
    CommandArgs<CommandOf<M>>,
    TableEntry<M>['keys'],
    NonNullable<TableEntry<M>['defaults']>,
    LooseKey<CommandOf<M>>
  >
) => Promise<CommandAnswer<CommandOf<M>>>;
export type TableMethods = { [M in TableMethod]: TableMethodType<M> };

/** The arguments object of a table method's call: each parameter under its key, defaults for left-out ones. */
export function argumentsFor(entry: CommandEntry, params: readonly unknown[]): Record<string, unknown> {
  const args: Record<string, unknown> = {};
  (entry.keys ?? []).forEach((key, at) => {
    const given = params[at];
    args[key] = given === undefined ? (entry.defaults?.[key] ?? null) : given;
  });
  return args;
}

const generated = Object.fromEntries(
  Object.entries(commandTable).map(([name, entry]) => [
    name,
    (...params: unknown[]) => invoke(entry.command, argumentsFor(entry, params)),
  ]),
) as TableMethods;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

const firstPath = (answer: unknown): string | null =>
  Array.isArray(answer) ? ((answer[0] as string | undefined) ?? null) : ((answer as string | null) ?? null);

const importExtensions: Record<string, string[]> = {
  docx: ['docx'],
  epub: ['epub'],
  html: ['html', 'htm', 'mhtml', 'mht'],
  ywriter: ['yw7', 'yw6', 'xml'],
  finalDraft: ['fdx'],
  fountain: ['fountain'],
};

/**
 * Follows a native event; answers the unsubscribe function at once. Unsubscribing before the
 * registration has completed removes the listener as soon as it completes.
 */
export function subscribe<T>(event: string, handler: (payload: T) => void): Unlisten {
  let stop: Unlisten | null = null;
  let cancelled = false;
  listen<T>(event, (e) => {
    if (!cancelled) handler(e.payload);
  }).then(
    (unlisten) => (cancelled ? unlisten() : (stop = unlisten)),
    () => {},
  );
  return () => {
    cancelled = true;
    stop?.();
  };
}

/** Calls a native command with the arguments it declares, answering what it declares. */
function call<C extends CommandName>(command: C, args: CommandArgs<C>): Promise<CommandAnswer<C>> {
  return invoke<CommandAnswer<C>>(command, args);
}

/** Follows an event of the native side, its payload typed by the native declaration. */
export function subscribeNative<E extends keyof NativeEvents & string>(event: E, handler: (payload: NativeEvents[E]) => void): Unlisten {
  return subscribe<NativeEvents[E]>(event, handler);
}

// AI jobs started from this window: the usage events of their outcome are recorded here only,
// so that an outcome every window hears is counted once.
const startedJobs = new Set<string>();
const startedConversations = new Set<string>();

/** A method whose answered conversation is read into the current conversation form. */
function readsConversation<M extends (...args: never[]) => Promise<unknown>>(method: M) {
  return async (...args: Parameters<M>) => normalizeStoredConversation(await method(...args));
}

// Whether the system may show notifications, once asked; any failure counts as no.
async function notificationsPermitted(): Promise<boolean> {
  try {
    if (typeof Notification !== 'undefined' && Notification.permission !== 'default') return Notification.permission === 'granted';
    if (await shellOp<boolean>('plugin:notification|is_permission_granted')) return true;
    return (await shellOp<string>('plugin:notification|request_permission')) === 'granted';
  } catch {
    return false;
  }
}

function markStarted<M extends (...args: never[]) => Promise<unknown>>(method: M, mark: (...args: Parameters<M>) => void) {
  return async (...args: Parameters<M>): Promise<Awaited<ReturnType<M>>> => {
    const answer = (await method(...args)) as Awaited<ReturnType<M>>;
    mark(...args);
    return answer;
  };
}

const handwritten = {
  startAnalyzeStory: markStarted(generated.startAnalyzeStory, () => startedJobs.add('analyze-story')),
  startGenerateOutline: markStarted(generated.startGenerateOutline, () => startedJobs.add('generate-outline')),
  startGenerateTimeline: markStarted(generated.startGenerateTimeline, () => startedJobs.add('generate-timeline')),
  startAiChat: markStarted(generated.startAiChat, (conversationId: string) => startedConversations.add(conversationId)),

  applyImportFile: (plan: unknown, board?: string | null, column?: string | null) =>
    invoke('apply_import_file', { plan, board: board || null, column: column || null }),

  loadCardBodies: async (cards: string[]) => {
    const pairs = await call('load_card_bodies', { cards });
    return Object.fromEntries(pairs);
  },

  getUiSession: async (): Promise<UiSession> => normalizeUiSession(await call('get_board_sessions', {})),
  // The stored session is changed member by member, in one step of the native side, so that the
  // windows writing it at once (the project window's boards, the card windows' places, the AI
  // panel) keep each other's members.
  /** Puts the given members in place of the stored session's; answers the session now stored. */
  updateUiSession: async (changes: Partial<UiSession>): Promise<UiSession> =>
    normalizeUiSession(await call('update_board_sessions', { changes, within: null })),
  /** Stores where the card's window was left, beside the other cards' places. */
  storeCardWindowGeometry: async (cardId: string, geometry: CardWindowGeometry): Promise<UiSession> =>
    normalizeUiSession(await call('update_board_sessions', { changes: { [cardId]: geometry }, within: 'cardWindowGeometry' })),

  getConversation: async (id: string) => {
    const answer = await call('get_conversation', { id });
    return answer === null || answer === undefined ? undefined : normalizeStoredConversation(answer);
  },
  createConversation: readsConversation(generated.createConversation),
  ensureTimelineConversation: readsConversation(generated.ensureTimelineConversation),
  appendMessage: readsConversation(generated.appendMessage),
  updateConversationModelContext: readsConversation(generated.updateConversationModelContext),
  appendToolCall: readsConversation(generated.appendToolCall),
  updateToolCall: readsConversation(generated.updateToolCall),
  renameConversation: readsConversation(generated.renameConversation),

  /** Shows a system notification that opens the conversation when clicked; never fails. */
  notifyOs: async (title: string, body: string, target: { conversationId: string }): Promise<void> => {
    try {
      if (!(await notificationsPermitted())) return;
      await shellOp('plugin:notification|notify', { options: { title, body, extra: { conversationId: target.conversationId } } });
    } catch {
      // A notification that cannot be shown is left out.
    }
  },

  /** Follows clicks on the application's notifications; the handler gets the conversation id. */
  onOsNotificationClick: (handler: (conversationId: string) => void): Unlisten => {
    shellOp('plugin:notification|register_listener', { event: 'actionPerformed' }).catch(() => {});
    return subscribe<{ notification?: { extra?: { conversationId?: unknown } } }>('notification-action-performed', (payload) => {
      const id = payload?.notification?.extra?.conversationId;
      if (typeof id === 'string' && id !== '') handler(id);
    });
  },

  diffHistoryFile: (left: { entry: string | null; card: string }, right: { entry: string | null; card: string }) =>
    call('diff_history_file', { leftEntry: left.entry, leftCard: left.card, rightEntry: right.entry, rightCard: right.card }),

  confirmAiToolMutation: (proposalId: string, options?: { approveAll?: boolean; runId?: string | null }) =>
    call('confirm_ai_tool_mutation', {
      proposalId,
      approveAll: options?.approveAll ?? false,
      runId: options?.runId ?? null,
    }),

  tagGrammarText: (text: string, options?: { screenplayDialogue?: boolean }) =>
    call('tag_grammar_text', { text, screenplayDialogue: options?.screenplayDialogue === true }),

  openOrFocusCardWindow: (
    card: string,
    origin?: { originBoard?: string | null; originFilter?: string | null },
    geometry?: unknown,
  ) =>
    invoke('open_or_focus_card_window', {
      card,
      geometry: geometry ?? null,
      originBoard: origin?.originBoard ?? null,
      originFilter: origin?.originFilter ?? null,
    }),

  checkForUpdates: () => checkForUpdates(),
  fetchReleaseNotesUrl: (version: string) => fetchReleaseNotesUrl(version),

  chooseFolder: async (): Promise<string | null> =>
    firstPath(await shellOp('plugin:dialog|open', { directory: true, multiple: false })),

  chooseImportSource: async (source: string, mode: 'new-project' | 'file' = 'new-project'): Promise<string | null> => {
    const folder = source === 'scrivener' || source === 'obsidian' || (source === 'ulysses' && mode !== 'file');
    if (folder) return handwritten.chooseFolder();
    const extensions = source === 'ulysses' ? ['md', 'markdown'] : (importExtensions[source] ?? ['*']);
    return firstPath(
      await shellOp('plugin:dialog|open', { multiple: false, filters: [{ name: 'Supported import file', extensions }] }),
    );
  },

  chooseSaveFile: async (defaultPath: string, filter?: DialogFilter): Promise<string | null> =>
    firstPath(await shellOp('plugin:dialog|save', { defaultPath, ...(filter ? { filters: [filter] } : {}) })),

  subscribeAnalyzeStory: (handler: (payload: NativeEvents['analyze-story']) => void) => subscribeNative('analyze-story', handler),
  subscribeGenerateOutline: (handler: (payload: NativeEvents['generate-outline']) => void) =>
    subscribeNative('generate-outline', handler),
  subscribeGenerateTimeline: (handler: (payload: NativeEvents['generate-timeline']) => void) =>
    subscribeNative('generate-timeline', handler),
  subscribeAiChat: (handler: (payload: NativeEvents['ai-chat']) => void) => subscribeNative('ai-chat', handler),
  // A file of a project could not be read, or one that could not reads again.
  subscribeUnreadFiles: (handler: () => void) => subscribeNative('project-files-unread', handler),
  // The first matches of a Find in Project still running, before its answer brings them all.
  subscribeFindFirstMatches: (handler: (payload: NativeEvents['find-in-project-first-matches']) => void) =>
    subscribeNative('find-in-project-first-matches', handler),
};

export type Backend = Omit<TableMethods, keyof typeof handwritten> & typeof handwritten;

export function createBackend(): Backend {
  return { ...generated, ...handwritten };
}

/** The one adapter every component of the page shares. */
export const backend: Backend = createBackend();

interface JobPayload {
  type?: string;
  conversationId?: string;
}

const jobEvents: [event: string, finished: string, failed: string, kind: string][] = [
  ['analyze-story', 'review', 'error', 'analyze_story'],
  ['generate-outline', 'review', 'error', 'generate_outline'],
  ['generate-timeline', 'review', 'error', 'generate_timeline'],
  ['ai-chat', 'completed', 'failed', 'chat'],
];

/**
 * Records the usage events of finished and failed AI jobs. Every window registers these; a
 * window records only the outcomes of jobs it started itself.
 */
export function registerUsageListeners(target: Backend = backend): Unlisten {
  const stops = jobEvents.map(([event, finished, failed, kind]) =>
    subscribe<JobPayload>(event, (payload) => {
      const type = payload?.type;
      if (type !== finished && type !== failed && type !== 'cancelled') return;
      const ours =
        event === 'ai-chat' ? startedConversations.has(payload.conversationId ?? '') : startedJobs.has(event);
      if (!ours) return;
      if (event === 'ai-chat') startedConversations.delete(payload.conversationId ?? '');
      else startedJobs.delete(event);
      if (type === 'cancelled') return;
      target.recordAppEvent(type === finished ? 'ai_job_finished' : 'ai_job_failed', { job_kind: kind }).catch(() => {});
    }),
  );
  return () => stops.forEach((stop) => stop());
}

/** Forgets which jobs this window started (for tests). */
export function resetStartedJobsForTests(): void {
  startedJobs.clear();
  startedConversations.clear();
}
