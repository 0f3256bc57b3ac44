// The raw view's own undo history: a list of body texts and the place in it.
export interface RawHistory {
  entries: string[];
  index: number;
}

export const startRawHistory = (text: string): RawHistory => ({ entries: [text], index: 0 });

export function recordRaw(history: RawHistory, text: string): RawHistory {
  if (history.entries[history.index] === text) return history;
  return { entries: [...history.entries.slice(0, history.index + 1), text], index: history.index + 1 };
}

export const undoRaw = (history: RawHistory): RawHistory =>
  history.index > 0 ? { ...history, index: history.index - 1 } : history;
export const redoRaw = (history: RawHistory): RawHistory =>
  history.index < history.entries.length - 1 ? { ...history, index: history.index + 1 } : history;
export const rawText = (history: RawHistory) => history.entries[history.index];
