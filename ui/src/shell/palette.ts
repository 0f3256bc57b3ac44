// The command palette's rules: command mode and its filter, the commands it lists, and the
// card search whose answers are dropped once the query has moved on.
import type { PaletteCommand } from './menuTypes';
import { bodyPlainText } from '../kit/bodyText';

/** The attribute that marks the palette's search field. */
export const PALETTE_FIELD = 'data-command-palette';

/** Puts the focus in the window's palette search field, when the window shows one. */
export const focusPaletteField = (): void => document.querySelector<HTMLInputElement>(`input[${PALETTE_FIELD}]`)?.focus();

export const COMMAND_PREFIX = '> ';
export const INDEX_BUILDING_MESSAGE = 'Try again in a few minutes';

export const isCommandMode = (query: string) => query.startsWith(COMMAND_PREFIX);

export const commandFilter = (query: string) => query.slice(COMMAND_PREFIX.length).trim().toLowerCase();

/** The available commands whose label holds the filter, in the list's order. */
export function matchingCommands(commands: PaletteCommand[], query: string): PaletteCommand[] {
  const filter = commandFilter(query);
  return commands.filter((c) => !c.disabled && c.label.toLowerCase().includes(filter));
}

export interface CardSearchHit {
  card: string;
  title: string;
  preview: string;
}

/**
 * The preview on one line in plain text: without the highlighting marks of the native excerpt,
 * and, as a card's tile shows its body, without the body's Markdown and inline HTML.
 */
export const plainPreview = (preview: string) =>
  bodyPlainText(preview.replace(/<\/?mark>/g, '')).replace(/\s+/g, ' ').trim();

export interface SearchOutcome {
  hits?: CardSearchHit[];
  message?: string | null;
}

export interface CardSearchBackend {
  searchIndexStatus: () => Promise<string>;
  searchCards: (query: string) => Promise<CardSearchHit[]>;
}

/**
 * One run of the card search for a query. `report` receives each change of the hits or the
 * message; after `cancel` nothing more is reported, so a slower answer to an older query can
 * never replace the answer to the current one.
 */
export function runCardSearch(
  backend: CardSearchBackend,
  query: string,
  projectOpen: boolean,
  report: (outcome: SearchOutcome) => void,
): { cancel: () => void; done: Promise<void> } {
  let live = true;
  const say = (outcome: SearchOutcome) => live && report(outcome);
  const done = (async () => {
    if (isCommandMode(query) || !projectOpen || query.trim() === '') {
      say({ hits: [], message: null });
      return;
    }
    let status: string;
    try {
      status = await backend.searchIndexStatus();
    } catch {
      return;
    }
    if (!live) return;
    if (status === 'building') {
      say({ hits: [], message: INDEX_BUILDING_MESSAGE });
      return;
    }
    say({ message: null });
    try {
      const hits = await backend.searchCards(query);
      say({ hits });
    } catch (failure) {
      if (String(failure).includes('INDEX_NOT_READY')) say({ message: INDEX_BUILDING_MESSAGE });
    }
  })();
  return {
    cancel: () => {
      live = false;
    },
    done,
  };
}
