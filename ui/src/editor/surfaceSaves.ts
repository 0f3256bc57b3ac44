// The save state of one card surface: what is being edited, what was last sent, and the saves
// that carry one to the other (drafts while typing, the final update when the surface lets go
// of the card). A failed save is shown to the author and nothing typed is dropped.
import { carryNotesBlock, type CardNote } from './bodyFormat';
import { withNotes } from './cardNotes';
import { createDraftSaver, type CancelTimer, type DraftSaver, type ScheduleTimer } from './saving';
import { isUntitledTitle, titleFromBody } from './cardLinks';
import type { CardChangedElsewhere, CardDraftSaved, HistoryAvailability } from '../native/generated/nativeCommands';
import type { WorkspaceState } from '../native/types';
import { messageOf } from '../native/errors';

export type { HistoryAvailability };

/** The card's text a save starts from: only the parts changed from it are written. */
export interface SavedText {
  title: string;
  body: string;
  fields: Record<string, unknown>;
}

export interface SurfaceBackend {
  persistCardDraft: (card: string, title: string, body: string, fields: unknown, base: SavedText) => Promise<CardDraftSaved>;
  updateCard: (card: string, title: string, body: string, fields: unknown, base: SavedText) => Promise<WorkspaceState>;
  workspaceState: () => Promise<WorkspaceState>;
  loadCardBody: (card: string) => Promise<string | null>;
}

export interface SurfaceCard {
  id: string;
  title: string;
  body?: string;
  fields?: Record<string, unknown>;
}

export interface SurfaceSavesOptions {
  backend: SurfaceBackend;
  card: SurfaceCard;
  onError: (message: string | null) => void;
  onHistoryAvailabilityChange: (availability: HistoryAvailability) => void;
  onWorkspaceChange: (state: WorkspaceState) => void;
  /** The title input shows a title derived from the body (400 ms after the derivation). */
  onShowTitle: (title: string) => void;
  /** The body was replaced from outside: the editor loads it again. */
  onBodyReplaced: (body: string) => void;
  /** The field values were replaced from outside: the fields shown are drawn again. */
  onFieldsReplaced?: (fields: Record<string, unknown>) => void;
  intervalMs?: number;
  titleDelayMs?: number;
  now?: () => number;
  scheduleTimer?: ScheduleTimer;
  cancelTimer?: CancelTimer;
}

export const BLANK_TITLE_MESSAGE = 'Card title name is required';

/** What the author is told when a version from elsewhere met words of theirs not yet saved. */
export const keptOverOutsideMessage = (title: string) =>
  `\u201c${title}\u201d was changed elsewhere (another window, program or computer) while you were writing in it: ` +
  "your words are kept and saved over it, and the other version is in the project's history.";

/** The ways a surface saves: drafts flushed, the card saved now, the surface going. */
export const SAVE_PATHS = ['draftFlush', 'saveNow', 'removal'] as const;
export type SavePath = (typeof SAVE_PATHS)[number];

/** The parts of a card a surface edits, each saved and received on its own (the native side's list). */
export type CardPart = CardChangedElsewhere['kept'][number];
export const CARD_PARTS = ['title', 'body', 'fields'] as const satisfies readonly CardPart[];

// Field maps are the same whatever the order of their keys (the native side writes them sorted).
const canonical = (value: unknown): unknown => {
  if (Array.isArray(value)) return value.map(canonical);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canonical((value as Record<string, unknown>)[key])]));
};
const fieldsJson = (fields: unknown) => JSON.stringify(canonical(fields ?? {}));

const isBlankBody = (text: string) => text.replace(/&nbsp;/g, '').replace(/\u00a0/g, '').trim() === '';

export function createSurfaceSaves(options: SurfaceSavesOptions) {
  const { backend } = options;
  const schedule = options.scheduleTimer ?? ((run, ms) => setTimeout(run, ms));
  const cancel = options.cancelTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const titleDelayMs = options.titleDelayMs ?? 400;

  let cardId = options.card.id;
  const current = { title: '', body: '', fields: {} as Record<string, unknown> };
  // What the surface last sent or received of each part: the text its edits start from, which
  // every save sends as its base.
  const sent: SavedText = { title: '', body: '', fields: {} };
  // Of the parts that count only where they differ from the card last received, its value then.
  const seen: Partial<Record<CardPart, string>> = {};
  let bodyPending = false;
  let draftSent = false;
  let titleFocused = false;
  let lastAvailability: HistoryAvailability | null = null;
  let loadingGuard = false;
  let bodyFlush: (() => Promise<string>) | null = null;
  let deriving = false;
  let derivedTitle: string | null = null;
  let titleTimer: unknown = null;
  let raw = false;
  // The text of a draft on its way, each part by its key: a card received with it is this
  // surface's own save.
  let sending: Record<CardPart, string> | null = null;
  // Whether the message last shown is the notice of words kept over a version from elsewhere,
  // which the next draft leaves standing (it clears a failure shown before).
  let keptNoticeShown = false;
  // Counts the versions from elsewhere received: a draft answered after one came does not count
  // its text as what the files hold (the version received may have come in after it).
  let versionsReceived = 0;

  // A blank title is never sent: the body is saved under the title last stored.
  const titleToSend = () => (current.title.trim() === '' ? sent.title.trim() || 'Untitled' : current.title);

  function take(card: SurfaceCard) {
    cardId = card.id;
    current.title = card.title;
    current.body = card.body ?? '';
    current.fields = card.fields ?? {};
    sent.title = card.title;
    sent.body = current.body;
    sent.fields = current.fields;
    for (const part of CARD_PARTS) delete seen[part];
    seen.fields = fieldsJson(current.fields);
    deriving = isUntitledTitle(card.title) && (card.body ?? '').trim() === '';
    derivedTitle = null;
    bodyPending = false;
  }
  take(options.card);

  // The parts of the card the surface edits, each with whether it differs from what was last
  // sent and whether it is still being typed into. Every save walks this one list: a timed draft
  // leaves alone what is only being typed (the title is saved as its input is left), and every
  // flush sends all of it, so that nothing typed stays behind when the card or its window goes.
  const editedParts = {
    title: { changed: () => titleToSend() !== sent.title, typing: () => titleFocused },
    body: { changed: () => bodyPending || current.body !== sent.body, typing: () => false },
    fields: { changed: () => fieldsJson(current.fields) !== fieldsJson(sent.fields), typing: () => false },
  } satisfies Record<CardPart, { changed: () => boolean; typing: () => boolean }>;
  const base = (): SavedText => ({ title: sent.title, body: sent.body, fields: sent.fields });
  const changedParts = () => Object.values(editedParts).filter((part) => part.changed());

  const isDirty = () => changedParts().length > 0;

  const reportAvailability = (availability: HistoryAvailability) => {
    if (lastAvailability && lastAvailability.canUndo === availability.canUndo && lastAvailability.canRedo === availability.canRedo) return;
    lastAvailability = availability;
    options.onHistoryAvailabilityChange(availability);
  };

  const show = (message: string | null) => {
    keptNoticeShown = false;
    options.onError(message);
  };

  const reportBlankTitle = () => {
    if (current.title.trim() === '') show(BLANK_TITLE_MESSAGE);
  };

  async function persist(flushing: boolean): Promise<boolean> {
    if (!raw && bodyPending) return false;
    const id = cardId;
    const title = titleToSend();
    const body = current.body;
    const fields = current.fields;
    const changed = changedParts();
    if (changed.length === 0) {
      reportBlankTitle();
      return false;
    }
    if (!flushing && changed.every((part) => part.typing())) return false;
    if (!keptNoticeShown) show(null);
    sending = keysOf({ title, body, fields });
    const received = versionsReceived;
    try {
      const saved = await backend.persistCardDraft(id, title, body, fields, base());
      sending = null;
      if (received === versionsReceived) {
        sent.title = title;
        sent.body = body;
        sent.fields = fields;
      }
      draftSent = true;
      reportAvailability(saved);
      if (saved.changedElsewhere && id === cardId) await meetChangedElsewhere(saved.changedElsewhere);
      reportBlankTitle();
      return true;
    } catch (failure) {
      sending = null;
      show(messageOf(failure));
      throw failure;
    }
  }

  const makeDrafts = (): DraftSaver =>
    createDraftSaver({
      isDirty,
      persist,
      intervalMs: options.intervalMs,
      now: options.now,
      scheduleTimer: options.scheduleTimer,
      cancelTimer: options.cancelTimer,
    });
  let drafts = makeDrafts();
  let released = false;

  /** The state as answered, with this card carrying what the surface holds. */
  function withCurrentCard(state: WorkspaceState): WorkspaceState {
    if (state.kind !== 'project-open') return state;
    const title = titleToSend();
    const cards = state.project.cards.map((card) =>
      card.id === cardId ? { ...card, title, body: current.body, fields: current.fields } : card,
    );
    return { ...state, project: { ...state.project, cards } };
  }

  async function takeWorkspaceState(): Promise<WorkspaceState | null> {
    try {
      const state = await backend.workspaceState();
      draftSent = false;
      options.onWorkspaceChange(withCurrentCard(state));
      return state;
    } catch {
      // Nothing more can be reported.
      return null;
    }
  }

  async function finalUpdate() {
    if (!draftSent) return;
    try {
      const state = await backend.updateCard(cardId, titleToSend(), current.body, current.fields, base());
      draftSent = false;
      options.onWorkspaceChange(withCurrentCard(state));
      if (state.kind === 'project-open') reportAvailability(state.history);
      reportBlankTitle();
    } catch (failure) {
      // With the project closed meanwhile (its windows saved their drafts first) there is no step
      // left to record and nothing to tell.
      const state = await takeWorkspaceState();
      if (state?.kind === 'no-project-open') return;
      // The drafts already hold the text on disk; the author sees why the step was not recorded.
      show(messageOf(failure));
      draftSent = true;
      throw failure;
    }
  }

  // The editor's text becomes the body only when the author changed it since it was loaded (a
  // conversion is then pending): the Markdown made from the editor is not the text read, so a
  // card only looked at, clicked into or saved for its title or fields keeps its body as read.
  async function convertEdits() {
    if (raw || !bodyFlush || !bodyPending) return;
    const text = await bodyFlush();
    takeText(text);
    bodyPending = false;
  }

  // What every save runs first: the author's edits converted, then drafts of what differs.
  async function settle() {
    await convertEdits();
    await drafts.flush();
  }

  // The final update of a save that lets go of the card (or is asked for): sent after a draft,
  // or for what no draft could take yet (a conversion the editor never delivered); nothing when
  // nothing changed.
  async function finish() {
    if (isDirty()) draftSent = true;
    if (!draftSent) reportBlankTitle();
    await finalUpdate();
  }

  function takeText(text: string) {
    current.body = carryNotesBlock(current.body, text);
  }

  function deriveTitle(text: string) {
    if (!deriving) return;
    if (!isUntitledTitle(current.title) && current.title !== derivedTitle) {
      deriving = false;
      return;
    }
    const derived = titleFromBody(text);
    let next: string | null = derived;
    if (!derived) next = derivedTitle !== null && current.title === derivedTitle ? 'Untitled' : null;
    if (next === null || next === current.title) return;
    current.title = next;
    derivedTitle = next;
    drafts.schedule();
    if (titleTimer !== null) cancel(titleTimer);
    const shown = next;
    titleTimer = schedule(() => {
      titleTimer = null;
      options.onShowTitle(shown);
    }, titleDelayMs);
  }

  // How each part of a card received is read: its value (none where the card does not carry it;
  // `whole`: the card carries its body even when empty, a save's answer rather than a summary),
  // the text two values are compared by, the value the author has now, how a value taken is
  // shown, and whether it counts only where it differs from the card last received (a state
  // older than the surface's own drafts can come again with the field values it held).
  type Value = string | Record<string, unknown>;
  const receivedParts: Record<CardPart, {
    of: (card: SurfaceCard, whole: boolean) => Value | undefined;
    key: (value: Value) => string;
    now: () => Value;
    shown: (value: Value) => void;
    onlyWhenNew: boolean;
  }> = {
    title: { of: (card) => card.title, key: (value) => value as string, now: titleToSend, shown: (value) => options.onShowTitle(value as string), onlyWhenNew: false },
    body: {
      of: (card, whole) => (card.body === undefined || (!whole && card.body === '') ? undefined : card.body),
      key: (value) => (value as string).replace(/\r\n/g, '\n'),
      now: () => current.body,
      shown: (value) => options.onBodyReplaced(value as string),
      onlyWhenNew: false,
    },
    fields: {
      of: (card) => card.fields,
      key: fieldsJson,
      now: () => current.fields,
      shown: (value) => options.onFieldsReplaced?.(value as Record<string, unknown>),
      onlyWhenNew: true,
    },
  };
  const keysOf = (text: SavedText) =>
    Object.fromEntries(CARD_PARTS.map((part) => [part, receivedParts[part].key(text[part])])) as Record<CardPart, string>;

  // Each part received that differs from what the surface last sent or received (and is not the
  // draft on its way coming back) is taken where the author left the part as sent, else the
  // author's words are kept (the next draft saves them over it) and the author is told.
  function receive(card: SurfaceCard, whole: boolean, keptAlready = false) {
    if (card.id !== cardId) {
      take(card);
      return;
    }
    let kept = keptAlready;
    for (const part of CARD_PARTS) {
      const rule = receivedParts[part];
      const value = rule.of(card, whole);
      if (value === undefined) continue;
      const key = rule.key(value);
      if (rule.onlyWhenNew) {
        if (seen[part] === key) continue;
        seen[part] = key;
      }
      if (key === rule.key(sent[part]) || key === sending?.[part]) continue;
      versionsReceived++;
      const edited = editedParts[part].changed();
      (sent as Record<CardPart, Value>)[part] = value;
      if (key === rule.key(rule.now())) continue;
      if (edited) {
        kept = true;
      } else {
        (current as Record<CardPart, Value>)[part] = value;
        rule.shown(value);
      }
    }
    if (!kept) return;
    show(keptOverOutsideMessage(titleToSend()));
    keptNoticeShown = true;
    drafts.schedule();
  }

  // A draft that found its card changed elsewhere since its base: the card as saved is received
  // (the parts from elsewhere are shown), the author is told where their words went over the
  // other version, and the window takes the project as it is now, the changes from elsewhere in it.
  async function meetChangedElsewhere(met: CardChangedElsewhere) {
    let state: WorkspaceState | null = null;
    try {
      state = await backend.workspaceState();
    } catch {
      // The card is received all the same; the window's project follows with the next change.
    }
    receive({ id: cardId, ...met.card }, true, met.kept.length > 0);
    if (state) options.onWorkspaceChange(withCurrentCard(state));
  }

  const savePaths = {
    /** Quitting, closing the window, a project undo or redo: drafts of what changed. */
    async draftFlush() {
      await settle();
    },
    /** The title or a field left, another card opened, the Save command: the card saved now. */
    async saveNow() {
      await settle();
      await finish();
    },
    /** The surface goes (its card closes, the view changes). */
    async removal() {
      try {
        await settle();
        await finish();
      } catch (failure) {
        show(messageOf(failure));
        await takeWorkspaceState();
      } finally {
        drafts.dispose();
        released = true;
        if (titleTimer !== null) cancel(titleTimer);
      }
    },
  } satisfies Record<SavePath, () => Promise<void>>;

  return {
    get cardId() {
      return cardId;
    },
    current: () => ({ title: current.title, body: current.body, fields: current.fields }),
    sentBody: () => sent.body,
    isDirty,
    isBodyPending: () => bodyPending,
    isDraftSent: () => draftSent,

    registerBodyFlush(flush: (() => Promise<string>) | null) {
      bodyFlush = flush;
    },

    /** Requests the body when the card came without it; loading is not a change. */
    async loadBody(): Promise<string | null> {
      loadingGuard = true;
      const id = cardId;
      try {
        const body = await backend.loadCardBody(id);
        if (id !== cardId) return null;
        if (body === null || body === undefined || body === '') loadingGuard = false;
        const text = body ?? '';
        current.body = text;
        sent.body = text;
        if (text.trim() !== '') deriving = false;
        return text;
      } catch (failure) {
        loadingGuard = false;
        show(messageOf(failure));
        return null;
      }
    },

    onMarkdownChange(text: string) {
      if (loadingGuard) {
        if (isBlankBody(text)) return;
        loadingGuard = false;
      }
      takeText(text);
      deriveTitle(text);
      drafts.schedule();
    },
    onBodySyncPendingChange(pending: boolean) {
      bodyPending = pending;
      drafts.schedule();
    },
    onLivePlainText(text: string) {
      deriveTitle(text);
    },

    /** Switches between the rich editor and the raw text; switching to the raw text converts the edits first. */
    async setRaw(on: boolean) {
      if (on && !raw) await convertEdits();
      raw = on;
      bodyPending = false;
    },
    isRaw: () => raw,
    /** The raw view's text is the body. */
    setRawText(text: string) {
      current.body = text;
      deriveTitle(text);
      drafts.schedule();
    },

    /** The notes block of the body becomes these notes (one added or edited); the text above it stays. */
    setNotes(notes: readonly CardNote[]) {
      current.body = withNotes(current.body, notes);
      drafts.schedule();
    },

    /** The author typed in the title input. */
    typeTitle(title: string) {
      deriving = false;
      if (titleTimer !== null) cancel(titleTimer);
      titleTimer = null;
      current.title = title;
      drafts.schedule();
    },
    setTitleFocused(focused: boolean) {
      titleFocused = focused;
    },
    setFields(fields: Record<string, unknown>) {
      current.fields = fields;
      drafts.schedule();
    },

    /**
     * The same card as received again (after an undo, a save in another window, its file changed
     * outside and read in again). A part (title, body, field values) the author left as last sent
     * takes the version received;
     * a part the author changed since keeps the author's words, which the next draft saves over
     * it, and the author is told: the version received is already in the project's history, which
     * recorded it as it came in.
     */
    receiveCard(card: SurfaceCard) {
      receive(card, false);
    },

    ...savePaths,
    /** The ways the surface saves, by name: each one settles and sends only what changed. */
    savePaths,
    /** Takes the card again after a removal (a surface shown anew keeps its save state). */
    revive() {
      if (!released) return;
      drafts = makeDrafts();
      released = false;
    },
    schedule: () => drafts.schedule(),
  };
}

export type SurfaceSaves = ReturnType<typeof createSurfaceSaves>;
