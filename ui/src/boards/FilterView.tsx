// The results of a filter: a grid of card tiles, of which only the lines near the visible part
// are drawn.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { useCardOpening } from './cardOpening';
import { runWorkspaceCommand } from '../native/commandRunner';
import { CardMenu } from './CardMenu';
import { CardTile, cardImageUrl } from './CardTile';
import { ConfirmDialog } from './dialogs';
import { filterCards, filterTitle } from './filters';
import { faceFieldLine, type FaceLine } from './tileText';
import type { CardRecord, FieldValue, ProjectRecord } from '../native/records';
import { setWorkspace } from '../workspace/workspaceStore';
import { returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import { sameItems, useKeptWhileEqual, useLatestCallback } from '../kit/latest';
import { drawnTiles, firstInSight, useTileWindow } from './tileWindow';

/** The gap between two tiles of the grid (gap-3), in pixels. */
const GRID_GAP = 12;

/** The card last opened from each filter's view, kept while the view is left for a card tab. */
const openedFrom = new Map<string, string>();

/**
 * The lines of a filter tile: the default board's face fields, a flag shown like any field; a
 * value that says nothing (blank text, an empty list) makes no line, as on a board's tile.
 */
export function filterTileLines(project: ProjectRecord, card: CardRecord): FaceLine[] {
  const board = project.boards.find((b) => b.id === project.defaultBoardId) ?? project.boards[0];
  const values = (card.fields ?? {}) as Record<string, FieldValue>;
  return (board?.settings?.cardFaceFields ?? []).flatMap((key) => {
    const value = values[key];
    if (value === undefined || value === null) return [];
    const field = project.fields?.find((f) => f.key === key);
    if (field?.kind.type === 'flag') return [{ key, text: `${field.label}: ${String(value)}`, badge: false }];
    return [faceFieldLine(key, value, project.fields ?? [])].filter((line): line is FaceLine => line !== null);
  });
}

export function FilterView({
  backend,
  project,
  projectRoot,
  filterId,
  onError,
  onCardTrashed,
}: {
  backend: Backend;
  project: ProjectRecord;
  projectRoot: string;
  filterId: string;
  onError: (message: string | null) => void;
  onCardTrashed: (cardId: string) => void;
}) {
  const opening = useCardOpening();
  const [deleting, setDeleting] = useState<string | null>(null);
  const title = filterTitle(project, filterId);
  const cards = useMemo(() => filterCards(project, filterId), [project, filterId]);
  const ids = useKeptWhileEqual(
    useMemo(() => cards.map((card) => card.id), [cards]),
    sameItems,
  );
  // Where the focus rests when what held it has gone (a menu, a dialog, the card tab opened from
  // here closed): the tile of the card opened last, else the first tile in sight.
  const region = useRef<HTMLElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const tiles = useTileWindow(grid, ids, null, openedFrom.get(filterId) ?? null, { scroller: region, gap: GRID_GAP, grid: true, keptScroll: true });
  const open = (card: string, how: (card: string) => void) => {
    openedFrom.set(filterId, card);
    how(card);
  };
  useFocusRestingPlace(
    useLatestCallback(() => {
      const last = openedFrom.get(filterId);
      const tile = last ? region.current?.querySelector<HTMLElement>(`[data-card-id="${CSS.escape(last)}"][tabindex]`) : null;
      return tile ?? firstInSight(region.current, '[data-card-id][tabindex]');
    }),
  );
  // Shown again with the focus lost (the card tab it opened closed), the view takes it there.
  useEffect(() => returnFocusWhenSettled(), []);
  return (
    <section ref={region} data-workspace-view="filter" data-board-scroll aria-label={title} className="h-full overflow-y-auto p-4" style={{ background: 'var(--board-canvas)' }}>
      {cards.length === 0 ? (
        <p className="p-8 text-center text-sm text-ink-muted">No matching cards.</p>
      ) : (
        <div ref={grid} className="grid gap-3" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(min(100%, max(240px, 20%)), 1fr))' }}>
          {drawnTiles(
            tiles.range,
            (index) => {
              const card = cards[index];
              return (
                <div key={card.id} className="grid" {...tiles.slotProps(card.id)}>
                  <CardMenu
                    actions={{
                      openInPopup: () => open(card.id, opening.openCardInWindow),
                      openInTab: () => open(card.id, opening.openCardAsTab),
                      deleteCard: () => setDeleting(card.id),
                    }}
                  >
                    <CardTile
                      card={card}
                      lines={filterTileLines(project, card)}
                      image={(card.cardImage ?? '').trim() ? cardImageUrl(projectRoot, card.cardImage!.trim()) : null}
                      imageClass="max-h-20"
                      onOpen={() => open(card.id, opening.openCard)}
                      onDelete={() => setDeleting(card.id)}
                    />
                  </CardMenu>
                </div>
              );
            },
            (height, key) => <div key={key} aria-hidden style={{ gridColumn: '1 / -1', height }} />,
          )}
        </div>
      )}
      {deleting && (
        <ConfirmDialog
          title="Delete Card"
          message="Delete this card?"
          confirmLabel="Delete Card"
          onCancel={() => setDeleting(null)}
          onConfirm={async () => {
            const card = deleting;
            if (await runWorkspaceCommand(() => backend.trashCard(card), setWorkspace, onError)) {
              setDeleting(null);
              onCardTrashed(card);
            }
          }}
        />
      )}
    </section>
  );
}
