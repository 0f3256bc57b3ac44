// The list view of a kanban board: one table, a header row per section and per column, a row
// per card, with text and flag fields editable in place.
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { mergeClassNames } from '../kit/classNames';
import { useLeftText } from '../kit/draftFlushes';
import { CardMenu } from './CardMenu';
import { CardTitle, cardImageUrl } from './CardTile';
import type { BoardController } from './boardController';
import { CARD_TYPE, writeCardPayload } from './dragDrop';
import { dragAction } from '../kit/dragActions';
import type { KanbanBoardProps } from './boardController';
import { hasRealSectionTree, sectionDisplayName, topLevelSections } from './sections';
import { bodyText, displayTitle, shownImage } from './tileText';
import { valueText } from '../editor/fieldValues';
import { useCardLookup, type CardLookup } from '../kit/cardLookup';
import { sameItems, useKeptWhileEqual, useLatestCallback } from '../kit/latest';
import { drawnTiles, firstInSight, useTileWindow } from './tileWindow';
import { returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import type { BoardRecord, Column, CardRecord, FieldSchema, FieldValue, SectionNode } from '../native/records';

const indent = (depth: number) => `${0.75 + 0.75 * depth}rem`;

/** The fields the board shows on its cards that the project has, in the board's order. */
export const shownListFields = (board: BoardRecord, fields: readonly FieldSchema[]) =>
  board.settings.cardFaceFields.flatMap((key) => fields.filter((f) => f.key === key));

/** The text of a field the list cannot edit: list items joined, nothing for flags and missing values. */
export function listCellText(field: FieldSchema, value: FieldValue | undefined): string {
  if (value === undefined || value === null || field.kind.type === 'flag') return '';
  return valueText(value, ', ');
}

function TextCell({ card, field, label, onCommit }: { card: CardRecord; field: FieldSchema; label: string; onCommit: (value: string) => Promise<boolean> }) {
  const stored = (card.fields ?? {})[field.key];
  const { value, setValue, commit, restore } = useLeftText('listCell', typeof stored === 'string' ? stored : '', onCommit);
  return (
    <input
      aria-label={label}
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          e.preventDefault();
          restore();
          const input = e.currentTarget;
          requestAnimationFrame(() => input.blur());
        }
      }}
      className="h-7 w-full rounded-md bg-transparent px-1.5 text-sm text-ink outline-none hover:bg-hover/60 focus:bg-surface focus:ring-1 focus:ring-accent"
    />
  );
}

type ListProps = KanbanBoardProps & {
  controller: BoardController;
  board: BoardRecord;
  /** The board's scrolling region the list is drawn in. */
  scroller: RefObject<HTMLElement | null>;
};

/**
 * The rows of one column: its header, then a row per card, of which only those near the visible
 * part of the board's region are drawn.
 */
function ListColumnRows(
  props: ListProps & {
    column: Column;
    depth: number;
    fields: FieldSchema[];
    cardsById: CardLookup<CardRecord>;
    collapsed: boolean;
    heading: (count: number) => ReactNode;
    justDragged: RefObject<number>;
    dragging: string | null;
    onDragging: (card: string | null) => void;
  },
) {
  const { controller, board, column, depth, fields, cardsById, collapsed, justDragged } = props;
  const rows = useRef<HTMLTableSectionElement>(null);
  const ids = useKeptWhileEqual(
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `cardsById.ids` stands for what `has` answers
    useMemo(() => (column.placements ?? []).map((p) => p.card).filter((id) => cardsById.has(id)), [column.placements, cardsById.ids]),
    sameItems,
  );
  const shownIds = collapsed ? NO_IDS : ids;
  const highlighted = controller.highlight && shownIds.includes(controller.highlight) ? controller.highlight : null;
  const window = useTileWindow(rows, shownIds, props.dragging, highlighted, { scroller: props.scroller, gap: 0, keptScroll: true });
  const spacer = (height: number, key: string) => (
    <tr key={key} aria-hidden style={{ height }}>
      <td colSpan={fields.length + 1} className="p-0" />
    </tr>
  );
  return (
    <tbody
      ref={rows}
      aria-label={`${column.name} section rows`}
      {...dragAction('card-in-board', 'card-to-board')}
      onDragOver={(e) => {
        if (!e.dataTransfer.types.includes(CARD_TYPE) && !e.dataTransfer.types.includes('text/plain')) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
      }}
      onDrop={(e) => controller.dropOnColumn(e, column.id, e.currentTarget)}
    >
      {props.heading(ids.length)}
      {drawnTiles(window.range, (index) => {
        const id = shownIds[index];
        const card = cardsById.get(id)!;
        const image = shownImage(card, board);
        const title = displayTitle(card.title, bodyText(card)).text;
        const open = () => {
          if (Date.now() - justDragged.current <= 300) return;
          controller.setHighlight(card.id);
          controller.openCard(card.id);
        };
        return (
          <CardMenu key={card.id} actions={() => controller.menuActions(card, column.id, { face: false })}>
            <tr
              {...window.slotProps(card.id)}
              data-card-id={card.id}
              {...dragAction('card-in-board', 'card-to-board')}
              draggable
              onDragStart={(e) => {
                if ((e.target as Element).closest('input')) return e.preventDefault();
                writeCardPayload(e.dataTransfer, { card: card.id, fromBoard: board.id });
                e.dataTransfer.effectAllowed = 'move';
                props.onDragging(card.id);
              }}
              onDragEnd={() => {
                justDragged.current = Date.now();
                props.onDragging(null);
              }}
              onDoubleClick={(e) => !(e.target as Element).closest('input') && open()}
              className="border-b border-line/40 hover:bg-hover/40"
            >
              <td className="py-1.5 pr-3" style={{ paddingLeft: depth > 0 ? indent(depth + 1) : indent(0) }}>
                <span className="flex items-center gap-2">
                  {image && <img alt="" src={cardImageUrl(props.projectRoot, image)} className="size-8 shrink-0 rounded object-cover" />}
                  <button type="button" data-list-card onClick={open} className="min-w-0 truncate text-left text-sm text-ink hover:underline">
                    <CardTitle card={card} />
                  </button>
                </span>
              </td>
              {fields.map((field) => {
                const label = `${field.label} for ${title}`;
                const value = (card.fields ?? {})[field.key] as FieldValue | undefined;
                return (
                  <td key={field.key} className="px-2 py-1 text-sm text-ink-muted">
                    {field.kind.type === 'text' ? (
                      <TextCell card={card} field={field} label={label} onCommit={async (text) => !!(await controller.run(() => props.backend.updateCardField(card.id, field.key, text)))} />
                    ) : field.kind.type === 'flag' ? (
                      <span className="flex justify-center">
                        <input type="checkbox" aria-label={label} checked={value === true} className="size-4 accent-[var(--color-accent)]"
                          onChange={(e) => void controller.run(() => props.backend.updateCardField(card.id, field.key, e.target.checked))} />
                      </span>
                    ) : (
                      <span className="px-1.5">{listCellText(field, value)}</span>
                    )}
                  </td>
                );
              })}
            </tr>
          </CardMenu>
        );
      }, spacer)}
    </tbody>
  );
}

const NO_IDS: readonly string[] = [];

export function ListView(props: ListProps) {
  const { controller, board, project, session } = props;
  const fields = shownListFields(board, project.fields ?? []);
  const cardsById = useCardLookup(project.cards, 'first');
  const justDragged = useRef(0);
  const [dragging, setDragging] = useState<string | null>(null);
  const collapsedColumns = session.collapsedListColumnIds;
  const collapsedSections = session.collapsedSectionIds;
  const toggle = (key: 'collapsedListColumnIds' | 'collapsedSectionIds', id: string) =>
    props.onUpdateSession((s) => ({ ...s, [key]: s[key].includes(id) ? s[key].filter((x) => x !== id) : [...s[key], id] }));
  const width = fields.length + 1;
  // Where the focus rests when what held it has gone (the menu that showed the list, a dialog
  // closed, the card tab it opened closed): the title of the card opened last, else the first in sight.
  const table = useRef<HTMLTableElement>(null);
  useFocusRestingPlace(
    useLatestCallback(() => {
      const opened = controller.highlight;
      const row = opened ? table.current?.querySelector<HTMLElement>(`tr[data-card-id="${CSS.escape(opened)}"] button[data-list-card]`) : null;
      return row ?? firstInSight(props.scroller.current, 'button[data-list-card]');
    }),
  );
  // Shown again with the focus lost (the card tab it opened closed), the list takes it there.
  useEffect(() => returnFocusWhenSettled(), []);

  const header = (label: string, depth: number, collapsed: boolean, onToggle: () => void, text: ReactNode, strong: boolean) => (
    <tr>
      <td colSpan={width} className="border-b border-line/60 p-0">
        <button
          type="button"
          aria-label={label}
          aria-expanded={!collapsed}
          onClick={onToggle}
          style={{ paddingLeft: indent(depth) }}
          className={mergeClassNames('flex w-full items-center gap-1.5 py-2 pr-3 text-left text-sm hover:bg-hover/50', strong ? 'font-semibold text-ink' : 'font-medium text-ink-muted')}
        >
          {collapsed ? <ChevronRight aria-hidden className="size-4" /> : <ChevronDown aria-hidden className="size-4" />}
          {text}
        </button>
      </td>
    </tr>
  );

  const columnGroup = (columnId: string, depth: number) => {
    const column = board.columns.find((c) => c.id === columnId);
    if (!column) return null;
    return (
      <ListColumnRows
        key={column.id}
        {...props}
        column={column}
        depth={depth}
        fields={fields}
        cardsById={cardsById}
        collapsed={collapsedColumns.includes(column.id)}
        heading={(count) =>
          header(`${column.name} section`, depth, collapsedColumns.includes(column.id), () => toggle('collapsedListColumnIds', column.id), <>{column.name} <span className="font-normal text-ink-faint">({count})</span></>, false)
        }
        justDragged={justDragged}
        dragging={dragging}
        onDragging={setDragging}
      />
    );
  };

  const sectionRows = (node: SectionNode, depth: number): ReactNode[] => {
    const name = sectionDisplayName(node);
    const collapsed = collapsedSections.includes(node.id);
    const head = (
      <tbody key={`s:${node.id}`} aria-label={`Section ${name}`}>
        {header(`${name} section`, depth, collapsed, () => toggle('collapsedSectionIds', node.id), name, true)}
      </tbody>
    );
    if (collapsed) return [head];
    const below = node.children.type === 'columns' ? node.children.columnIds.map((id) => columnGroup(id, depth + 1)) : node.children.items.flatMap((item) => sectionRows(item, depth + 1));
    return [head, ...below];
  };

  const body = hasRealSectionTree(board)
    ? topLevelSections(board.sections!).flatMap((node) => sectionRows(node, 0))
    : board.columns.map((column) => columnGroup(column.id, 0));

  return (
    <div className="p-4">
      <table ref={table} aria-label={`${board.name} list`} className="w-full border-separate border-spacing-0 overflow-hidden rounded-xl border border-line bg-panel/90 backdrop-blur-sm">
        <thead className="sticky top-0 z-10 bg-raised">
          <tr>
            <th className="border-b border-line px-3 py-2 text-left text-[12px] font-semibold uppercase tracking-wide text-ink-muted">Title</th>
            {fields.map((field) => (
              <th key={field.key} className="border-b border-line px-3 py-2 text-left text-[12px] font-semibold uppercase tracking-wide text-ink-muted">
                {field.label}
              </th>
            ))}
          </tr>
        </thead>
        {body}
      </table>
    </div>
  );
}
