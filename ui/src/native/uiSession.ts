// The per-project record of how the windows were left (".norvi/ui-session.json"): its shape,
// its defaults and the repair of whatever was stored; and the in-memory back/forward history.
import type { CardWindowGeometryArg } from './generated/nativeCommands';
import type { ShellSelection } from './types';

export type ActiveTab = 'board' | 'continuous' | string;

/** How a kanban board is shown: its columns of tiles (with the section rail beside a board of sections), or as one list. */
export const BOARD_DISPLAY_MODES = ['board', 'list'] as const;
export type BoardDisplayMode = (typeof BOARD_DISPLAY_MODES)[number];

export interface BoardSession {
  openCardIds: string[];
  activeTab: ActiveTab;
  layout: { scrollLeft: number; scrollTop: number };
  boardDisplayMode: BoardDisplayMode;
  collapsedListColumnIds: string[];
  boardZoom: number;
  collapsedSectionIds: string[];
  continuousDocumentOpen: boolean;
  continuousAnchorCardId: string | null;
  [other: string]: unknown;
}

export type CardWindowGeometry = CardWindowGeometryArg;

/** How the AI panel was left: its width in pixels and the provider chosen in it. */
export interface AiPanelSession {
  width: number;
  providerId?: string;
}

export interface UiSession {
  sessions: Record<string, BoardSession>;
  lastSelection: ShellSelection | null;
  recentOpenedCardIds: string[];
  cardWindowGeometry: Record<string, CardWindowGeometry>;
  aiPanel?: AiPanelSession;
}

export const AI_PANEL_WIDTH = { min: 300, max: 720, initial: 380 };

export const clampAiPanelWidth = (width: number) =>
  Math.round(Math.min(AI_PANEL_WIDTH.max, Math.max(AI_PANEL_WIDTH.min, width)));

export function normalizeAiPanelSession(value: unknown): AiPanelSession | undefined {
  if (!isObject(value)) return undefined;
  const width = typeof value.width === 'number' && Number.isFinite(value.width) ? clampAiPanelWidth(value.width) : AI_PANEL_WIDTH.initial;
  return typeof value.providerId === 'string' && value.providerId !== '' ? { width, providerId: value.providerId } : { width };
}

export const RECENT_CARDS_LIMIT = 20;

/** Every board's and filter's session with no card tab open: each shows its board again. */
export function withoutOpenTabs(sessions: Record<string, BoardSession>): Record<string, BoardSession> {
  return Object.fromEntries(
    Object.entries(sessions).map(([key, session]) => [
      key,
      { ...session, openCardIds: [], activeTab: 'board', continuousDocumentOpen: false, continuousAnchorCardId: null },
    ]),
  );
}

export function defaultBoardSession(): BoardSession {
  return {
    openCardIds: [],
    activeTab: 'board',
    layout: { scrollLeft: 0, scrollTop: 0 },
    boardDisplayMode: 'board',
    collapsedListColumnIds: [],
    boardZoom: 1,
    collapsedSectionIds: [],
    continuousDocumentOpen: false,
    continuousAnchorCardId: null,
  };
}

export function emptyUiSession(): UiSession {
  return { sessions: {}, lastSelection: null, recentOpenedCardIds: [], cardWindowGeometry: {} };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : [];

export function normalizeBoardSession(value: unknown): BoardSession {
  const stored = isObject(value) ? value : {};
  const continuousDocumentOpen = Boolean(stored.continuousDocumentOpen);
  // A session stored without an active tab shows the workspace tab.
  let activeTab = (stored.activeTab ?? 'board') as ActiveTab;
  if (continuousDocumentOpen) {
    if (activeTab !== 'board' && activeTab !== 'continuous') activeTab = 'continuous';
  } else if (activeTab === 'continuous') {
    activeTab = 'board';
  }
  const zoom = stored.boardZoom;
  const layout = 'layout' in stored ? stored.layout : { scrollLeft: 0, scrollTop: 0 };
  return {
    ...stored,
    layout: layout as BoardSession['layout'],
    openCardIds: continuousDocumentOpen ? [] : texts(stored.openCardIds),
    activeTab,
    boardZoom: typeof zoom === 'number' && Number.isFinite(zoom) ? zoom : 1,
    boardDisplayMode: stored.boardDisplayMode === 'list' ? 'list' : 'board',
    collapsedListColumnIds: texts(stored.collapsedListColumnIds),
    collapsedSectionIds: texts(stored.collapsedSectionIds),
    continuousDocumentOpen,
    continuousAnchorCardId: 'continuousAnchorCardId' in stored ? (stored.continuousAnchorCardId as string | null) : null,
  };
}

export function normalizeLastSelection(value: unknown): ShellSelection | null {
  if (!isObject(value)) return null;
  switch (value.kind) {
    case 'home':
      return { kind: 'home' };
    case 'chat':
    case 'ai':
      return { kind: 'chat' };
    case 'board':
    case 'filter':
      return typeof value.id === 'string' ? { kind: value.kind, id: value.id } : null;
    default:
      return null;
  }
}

export function normalizeCardWindowGeometry(value: unknown): Record<string, CardWindowGeometry> {
  const result: Record<string, CardWindowGeometry> = {};
  if (!isObject(value)) return result;
  for (const [card, entry] of Object.entries(value)) {
    if (!isObject(entry)) continue;
    const { x, y, width, height } = entry;
    if (typeof x !== 'number' || typeof y !== 'number' || typeof width !== 'number' || typeof height !== 'number') continue;
    if (!Number.isFinite(x) || !Number.isFinite(y) || !(width > 0) || !(height > 0)) continue;
    result[card] = { x, y, width, height };
  }
  return result;
}

const sessionsFrom = (value: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, normalizeBoardSession(entry)]));

export function normalizeUiSession(json: unknown): UiSession {
  if (!isObject(json)) return emptyUiSession();
  if (!('sessions' in json) && !('lastSelection' in json) && !('recentOpenedCardIds' in json)) {
    // The older form held only the map of board sessions.
    return { ...emptyUiSession(), sessions: sessionsFrom(json) };
  }
  const aiPanel = normalizeAiPanelSession(json.aiPanel);
  return {
    sessions: isObject(json.sessions) ? sessionsFrom(json.sessions) : {},
    lastSelection: normalizeLastSelection(json.lastSelection),
    recentOpenedCardIds: texts(json.recentOpenedCardIds),
    cardWindowGeometry: normalizeCardWindowGeometry(json.cardWindowGeometry),
    ...(aiPanel ? { aiPanel } : {}),
  };
}

export function boardSessionKey(selection: ShellSelection | null | undefined): string | null {
  if (!selection) return null;
  if (selection.kind === 'board') return selection.id;
  if (selection.kind === 'filter') return `filter:${selection.id}`;
  return null;
}

export function pushRecentCard(ids: readonly string[], cardId: string): string[] {
  return [cardId, ...ids.filter((id) => id !== cardId)].slice(0, RECENT_CARDS_LIMIT);
}
