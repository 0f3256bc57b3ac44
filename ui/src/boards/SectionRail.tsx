// The section rail: an outline of the board's sections, columns and cards beside the board.
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useCardLookup, type CardLookup } from '../kit/cardLookup';
import { Button } from '../kit/Button';
import { pathToColumn, sectionDisplayName, topLevelSections } from './sections';
import { cardDisplayTitle } from './tileText';
import type { BoardRecord, CardRecord, ProjectRecord, SectionNode } from '../native/records';

interface RailItem {
  key: string;
  kind: 'section' | 'column' | 'card';
  id: string;
  name: string;
  columnId?: string;
  children: RailItem[];
}

export function railItems(cardsById: CardLookup<CardRecord>, board: BoardRecord): RailItem[] {
  const section = (node: SectionNode): RailItem => ({
    key: `s:${node.id}`,
    kind: 'section',
    id: node.id,
    name: sectionDisplayName(node),
    children:
      node.children.type === 'sections'
        ? node.children.items.map(section)
        : node.children.columnIds.flatMap((id) => {
            const column = board.columns.find((c) => c.id === id);
            if (!column) return [];
            const cards = (column.placements ?? []).flatMap((p) => {
              const card = cardsById.get(p.card);
              return card ? [{ key: `k:${card.id}`, kind: 'card' as const, id: card.id, name: cardDisplayTitle(card).text, columnId: id, children: [] }] : [];
            });
            return [{ key: `c:${id}`, kind: 'column' as const, id, name: column.name, columnId: id, children: cards }];
          }),
  });
  return board.sections ? topLevelSections(board.sections).map(section) : [];
}

function scrollToLater(selector: string) {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => document.querySelector(selector)?.scrollIntoView({ behavior: 'smooth', block: 'nearest', inline: 'nearest' })),
  );
}

export function SectionRail({
  project,
  board,
  onExpandPath,
  onSelectCard,
}: {
  project: ProjectRecord;
  board: BoardRecord;
  onExpandPath: (sectionIds: string[]) => void;
  onSelectCard: (cardId: string) => void;
}) {
  const cards = useCardLookup(project.cards, 'first');
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  useEffect(() => setExpanded(new Set()), [board.id]);
  const navigate = (item: RailItem) => {
    if (item.columnId && board.sections) onExpandPath((pathToColumn(board.sections, item.columnId) ?? []).map((n) => n.id));
    if (item.kind === 'card') {
      onSelectCard(item.id);
      scrollToLater(`[data-cell-id="${CSS.escape(item.id)}"]`);
    } else scrollToLater(`#${item.kind === 'section' ? 'section' : 'column'}-${CSS.escape(item.id)}`);
  };
  const row = (item: RailItem, level: number) => {
    const open = expanded.has(item.key);
    return (
      <li key={item.key}>
        <div className="flex items-center gap-0.5" style={{ paddingLeft: `${level * 0.5}rem` }}>
          {item.children.length > 0 ? (
            <Button
              size="icon"
              className="size-6"
              aria-label={`${open ? 'Collapse' : 'Expand'} ${item.name}`}
              onClick={() =>
                setExpanded((set) => {
                  const next = new Set(set);
                  if (open) next.delete(item.key);
                  else next.add(item.key);
                  return next;
                })
              }
            >
              {open ? <ChevronDown /> : <ChevronRight />}
            </Button>
          ) : (
            <span className="size-6 shrink-0" />
          )}
          <button
            type="button"
            onClick={() => navigate(item)}
            className={`min-w-0 flex-1 truncate rounded px-1.5 py-1 text-left text-[13px] hover:bg-hover ${item.kind === 'section' ? 'font-semibold text-ink' : item.kind === 'column' ? 'text-ink-muted' : 'text-ink-faint'}`}
          >
            {item.name}
          </button>
        </div>
        {open && <ul>{item.children.map((child) => row(child, level + 1))}</ul>}
      </li>
    );
  };
  return (
    <nav aria-label="Section rail" className="w-[13rem] shrink-0 [[data-no-rail-room]>&]:hidden overflow-y-auto border-r border-line/70 bg-panel/70 p-2 backdrop-blur-sm">
      <ul>{railItems(cards, board).map((item) => row(item, 0))}</ul>
    </nav>
  );
}
