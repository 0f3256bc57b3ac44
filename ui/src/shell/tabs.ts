// The tab rules of one workspace's session: each takes a session, repairs it first and answers
// a new one.
import { type BoardSession, normalizeBoardSession } from '../native/uiSession';

type Rule<A extends unknown[]> = (session: unknown, ...args: A) => BoardSession;

const closedContinuous = (s: BoardSession): BoardSession => ({
  ...s,
  continuousDocumentOpen: false,
  continuousAnchorCardId: null,
});

export const openCardTab: Rule<[string]> = (value, card) => {
  const s = closedContinuous(normalizeBoardSession(value));
  const openCardIds = s.openCardIds.includes(card) ? s.openCardIds : [...s.openCardIds, card];
  return { ...s, openCardIds, activeTab: card };
};

export const replaceActiveTab: Rule<[string, string]> = (value, active, replacement) => {
  const s = normalizeBoardSession(value);
  if (active === replacement) return { ...s, continuousDocumentOpen: false, activeTab: replacement };
  const without = s.openCardIds.filter((id) => id !== replacement);
  const at = without.indexOf(active);
  const openCardIds = at < 0 ? [...without, replacement] : without.map((id, i) => (i === at ? replacement : id));
  return { ...closedContinuous(s), openCardIds, activeTab: replacement };
};

export const insertCardTabAfter: Rule<[string, string]> = (value, active, added) => {
  const s = normalizeBoardSession(value);
  if (s.continuousDocumentOpen) return { ...s, continuousAnchorCardId: active, activeTab: 'continuous' };
  if (s.openCardIds.includes(added)) return { ...s, activeTab: active };
  const at = s.openCardIds.indexOf(active);
  const openCardIds =
    at < 0 ? [...s.openCardIds, added] : [...s.openCardIds.slice(0, at + 1), added, ...s.openCardIds.slice(at + 1)];
  return { ...s, openCardIds, activeTab: active };
};

export const closeCardTab: Rule<[string]> = (value, card) => {
  const s = normalizeBoardSession(value);
  return { ...s, openCardIds: s.openCardIds.filter((id) => id !== card), activeTab: s.activeTab === card ? 'board' : s.activeTab };
};

export const closeAllTabs: Rule<[]> = (value) => {
  const s = normalizeBoardSession(value);
  return { ...s, openCardIds: [], activeTab: s.continuousDocumentOpen ? 'continuous' : 'board' };
};

export const closeOtherTabs: Rule<[string]> = (value, card) => {
  const s = normalizeBoardSession(value);
  if (!s.openCardIds.includes(card)) return closeAllTabs(s);
  const keep = s.activeTab === card || s.activeTab === 'board' || s.activeTab === 'continuous';
  return { ...s, openCardIds: [card], activeTab: keep ? s.activeTab : card };
};

export const openContinuousDocument: Rule<[string | null | undefined]> = (value, anchor) => ({
  ...normalizeBoardSession(value),
  openCardIds: [],
  continuousDocumentOpen: true,
  activeTab: 'continuous',
  continuousAnchorCardId: anchor ?? null,
});

export const closeContinuousDocument: Rule<[]> = (value) => {
  const s = normalizeBoardSession(value);
  if (!s.continuousDocumentOpen && s.activeTab !== 'continuous') return s;
  return { ...closedContinuous(s), activeTab: 'board' };
};

export const cycleTab: Rule<[1 | -1]> = (value, step) => {
  const s = normalizeBoardSession(value);
  const order = s.continuousDocumentOpen ? ['board', 'continuous'] : ['board', ...s.openCardIds];
  const at = Math.max(0, order.indexOf(s.activeTab));
  return { ...s, activeTab: order[(((at + step) % order.length) + order.length) % order.length] };
};

/** Drops tabs of cards that no longer exist; the shown card moves to its replacement, if any. */
export const pruneTabs: Rule<[ReadonlySet<string>, string | null | undefined]> = (value, existing, replacement) => {
  const s = normalizeBoardSession(value);
  const openCardIds = s.openCardIds.filter((id) => existing.has(id));
  let anchor = s.continuousAnchorCardId;
  if (anchor !== null && !existing.has(anchor)) anchor = replacement ?? openCardIds[0] ?? null;
  let activeTab = s.activeTab;
  if (activeTab !== 'board' && activeTab !== 'continuous' && !existing.has(activeTab)) {
    if (replacement) {
      activeTab = replacement;
      if (!openCardIds.includes(replacement)) openCardIds.push(replacement);
    } else {
      activeTab = s.continuousDocumentOpen ? 'continuous' : (openCardIds[openCardIds.length - 1] ?? 'board');
    }
  }
  const unchanged =
    activeTab === s.activeTab &&
    anchor === s.continuousAnchorCardId &&
    openCardIds.length === s.openCardIds.length &&
    openCardIds.every((id, i) => id === s.openCardIds[i]);
  return unchanged ? s : { ...s, openCardIds, activeTab, continuousAnchorCardId: anchor };
};
