// The comments of the window's project and the References panel's state. Every window is its own
// page, so this one store is the window's: the editors draw its marks, the panel lists and edits
// its comments, and both reload it after a change here or a "workspace-refresh" from elsewhere.
import { createStore, useStore } from '../kit/store';
import type { Backend } from '../native/backend';
import { inHost, listen } from '../native/bridge';
import { subscribeAppPreferencesChanged } from '../native/preferences';
import type { InlineComment } from './comments';
import { dismissalOf, mentionItemKey, type MentionPosting } from './mentions';

export interface CommentsHubState {
  byCard: Record<string, InlineComment[]>;
  /** Raised after every change of the comments, so that lists load again. */
  refresh: number;
  selectedId: string | null;
  showResolved: boolean;
  referencesOpen: boolean;
  /** The card of the editor that last had the focus. */
  currentCardId: string | null;
  /** The latest draft of each open card's body, for telling orphaned comments. */
  drafts: Record<string, string>;
  /** The application preference for typed comments (on unless set off). */
  shortcutsPreference: boolean;
  loadFailed: boolean;
  /** The mentions found in each open card's body, with their colours. */
  mentions: Record<string, (MentionPosting & { color: string })[]>;
  /** The References panel's selected mention ("detected:", tracked card, ":", start). */
  selectedMentionKey: string | null;
}

const EMPTY_HUB: CommentsHubState = {
  byCard: {},
  refresh: 0,
  selectedId: null,
  showResolved: false,
  referencesOpen: false,
  currentCardId: null,
  drafts: {},
  shortcutsPreference: true,
  loadFailed: false,
  mentions: {},
  selectedMentionKey: null,
};
const store = createStore<CommentsHubState>(EMPTY_HUB);
let attached: Backend | null = null;

/** The hub as a page that has just loaded holds it: the tests' files share one page. */
export const resetCommentsHubForTests = () => store.set(EMPTY_HUB);

const update = (change: Partial<CommentsHubState>) => store.update((state) => ({ ...state, ...change }));

export const commentsHubState = store.get;

export const subscribeCommentsHub = store.subscribe;

export const useCommentsHub = (): CommentsHubState => useStore(store);

/** One value of the store; the caller draws again only when that value changes. */
export const useCommentsHubValue = <T,>(select: (current: CommentsHubState) => T): T => useStore(store, select);

/** A backend call whose failure, even a synchronous one, arrives as a rejection. */
const ask = <T,>(call: () => Promise<T>): Promise<T> => Promise.resolve().then(call);

function groupByCard(comments: InlineComment[]): Record<string, InlineComment[]> {
  const byCard: Record<string, InlineComment[]> = {};
  for (const comment of comments) (byCard[comment.cardId] ??= []).push(comment);
  return byCard;
}

/** Loads the project's comments again and raises the refresh counter. */
export async function reloadComments(): Promise<void> {
  const backend = attached;
  if (!backend) return;
  try {
    const all = (await ask(() => backend.listInlineComments(null))) as InlineComment[];
    update({ byCard: groupByCard(all ?? []), refresh: store.get().refresh + 1, loadFailed: false });
  } catch {
    update({ refresh: store.get().refresh + 1, loadFailed: true });
  }
}

function loadPreference(backend: Backend) {
  ask(() => backend.getAppPreferences()).then(
    (prefs: { commentShortcuts?: boolean }) => update({ shortcutsPreference: prefs?.commentShortcuts !== false }),
    () => {},
  );
}

/** Binds the store to the window's backend once; later calls do nothing. */
export function attachCommentsHub(backend: Backend) {
  if (attached === backend) return;
  const first = attached === null;
  attached = backend;
  void reloadComments();
  loadPreference(backend);
  if (!first) return;
  subscribeAppPreferencesChanged(() => attached && loadPreference(attached));
  if (inHost()) void listen('workspace-refresh', () => void reloadComments());
}

/** Whether typed comments are on: the project's choice, else the application preference. */
export const commentShortcutsOn = (projectSetting: boolean | null | undefined, preference: boolean) =>
  typeof projectSetting === 'boolean' ? projectSetting : preference;

export const selectComment = (id: string | null) => update({ selectedId: id, selectedMentionKey: null });

/** The mentions found in a card's body; the same list found again changes nothing. */
export function setCardMentions(cardId: string, mentions: (MentionPosting & { color: string })[]) {
  const held = store.get().mentions[cardId];
  const same = (a: MentionPosting & { color: string }, b: MentionPosting & { color: string }) =>
    a.trackableCard === b.trackableCard && a.start === b.start && a.end === b.end && a.term === b.term && a.color === b.color && a.excerpt === b.excerpt;
  if (held && held.length === mentions.length && held.every((mention, at) => same(mention, mentions[at]))) return;
  update({ mentions: { ...store.get().mentions, [cardId]: mentions } });
}

/** A clicked mention: the References panel opens with its item selected. */
export function selectMention(mention: MentionPosting) {
  openReferences();
  update({ selectedMentionKey: mentionItemKey(mention), selectedId: null });
}

/** "Mark as false positive": the index leaves the posting out from now on, and it goes from the lists at once. */
export async function dismissMention(backend: Backend, mention: MentionPosting) {
  await ask(() => backend.dismissMention(dismissalOf(mention)));
  const same = (other: MentionPosting) =>
    other.trackableCard === mention.trackableCard && other.start === mention.start && other.end === mention.end;
  const list = store.get().mentions[mention.sourceCard];
  if (list) update({ mentions: { ...store.get().mentions, [mention.sourceCard]: list.filter((other) => !same(other)) } });
}
export const setShowResolved = (showResolved: boolean) => update({ showResolved });
export const setCurrentCard = (cardId: string) => store.get().currentCardId !== cardId && update({ currentCardId: cardId });
export const noteDraft = (cardId: string, body: string) => store.get().drafts[cardId] !== body && update({ drafts: { ...store.get().drafts, [cardId]: body } });

export function openReferences(backend?: Backend) {
  if (store.get().referencesOpen) return;
  update({ referencesOpen: true });
  const recorder = backend ?? attached;
  if (recorder) void ask(() => recorder.recordAppEvent('references_sidebar_open')).catch(() => {});
}

export function closeReferences() {
  update({ referencesOpen: false });
}

export function toggleReferences() {
  if (store.get().referencesOpen) closeReferences();
  else openReferences();
}

/** After a comment was made or changed: the store loads again and the comment stays selected. */
export async function commentChanged(comment: InlineComment, open: boolean) {
  if (open) openReferences();
  update({ selectedId: comment.id });
  await reloadComments();
}
