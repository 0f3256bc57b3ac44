// The tab strip of a board or filter workspace: the workspace tab, then its card tabs or the
// continuous-document tab, and the workspace's toolbar. The strip is drawn again only when what it
// shows changed (the open tabs' cards, the session, the list's fields, its labels): a change of
// another card leaves it as it was, and its buttons call the workspace's latest handlers.
import * as Menu from '@radix-ui/react-context-menu';
import { Check, ChevronsDownUp, ChevronsUpDown, Columns3, CopyX, List, ListChecks, ListFilter, type LucideIcon, PanelRightOpen, PenLine, X, ScrollText, Settings2 } from 'lucide-react';
import { memo, type ReactNode, useEffect, useMemo, useRef } from 'react';
import { ContextMenuCheckMark, ContextMenuCheckRow, ContextMenuDivider, ContextMenuPanel, ContextMenuRow, openContextMenuAtButton } from '../kit/ContextMenu';
import { Button } from '../kit/Button';
import { TooltipProvider, WithTooltip } from '../kit/Tooltip';
import { mergeClassNames } from '../kit/classNames';
import { roving, type RovingItemProps } from '../kit/roving';
import { sameItems, useKeptWhileEqual, useLatestCallback } from '../kit/latest';
import { BOARD_DISPLAY_MODES, type BoardDisplayMode, type BoardSession } from '../native/uiSession';
import { listenForAcceptedDrops, tabDragEnd, tabDragStart } from './tabDrag';
import { boardDropHandlers, type CardPayload } from '../boards/dragDrop';
import { dragAction } from '../kit/dragActions';
import type { Card } from '../native/types';

/** The name and icon of the button of each way a board is shown. */
const DISPLAY_MODE_BUTTONS: Record<BoardDisplayMode, readonly [string, LucideIcon]> = { board: ['Board', Columns3], list: ['List', List] };

export interface TabStripProps {
  workspaceName: string;
  filterView: boolean;
  /** Opens or closes the board's continuous document. */
  onToggleContinuous?: () => void;
  onOpenBoardSettings?: () => void;
  onEditFilter?: () => void;
  boardSession: BoardSession;
  cards: Card[];
  toolbarLabel: string;
  isMainWindowStrip: boolean;
  showDisplayMode: boolean;
  onActivateTab: (tab: string) => void;
  onCloseTab: (cardId: string) => void;
  onCloseContinuous: () => void;
  onCloseOtherTabs: (cardId: string) => void;
  onCloseAllEditorTabs: () => void;
  onPopOutWorkspace: () => void;
  onOpenInPopup: (cardId: string) => void;
  onCopyCardPath: (cardId: string) => void;
  onBoardDisplayModeChange: (mode: BoardDisplayMode) => void;
  onCloseAllCardWindows: () => void;
  /** The board of the workspace; card tabs of a board carry their card when dragged. */
  boardId?: string | null;
  onTearContinuous?: () => void;
  /** A card tab of another board dropped on this board's workspace tab. */
  onCardDropOnBoard?: (payload: CardPayload) => void;
  /** The list view's tools: its fields (shown or not) and its column groups. */
  listTools?: {
    fields: { key: string; label: string; shown: boolean }[];
    onToggleField: (key: string) => void;
    onCollapseAll: () => void;
    onExpandAll: () => void;
  };
}

function Tab({
  item,
  minWidth,
  label,
  icon,
  onActivate,
  onClose,
  menu,
  payload = null,
  onTear,
  dropHandlers,
}: {
  item: RovingItemProps;
  minWidth: string;
  label: string;
  icon?: ReactNode;
  onActivate: () => void;
  onClose?: () => void;
  menu: ReactNode;
  payload?: CardPayload | null;
  onTear?: () => void;
  dropHandlers?: ReturnType<typeof boardDropHandlers>;
}) {
  const active = item['aria-selected'];
  return (
    <Menu.Root>
      <Menu.Trigger asChild>
        <div
          draggable
          onDragStart={(e) => tabDragStart(e, e.currentTarget, payload)}
          onDragEnd={(e) => tabDragEnd(e, e.currentTarget.closest('[data-tab-strip]'), onTear ?? null)}
          {...dropHandlers}
          {...(payload || dropHandlers ? dragAction('tab-to-window', 'card-to-board') : dragAction('tab-to-window'))}
          {...item}
          onClick={onActivate}
          onKeyDown={(e) => {
            // The keys of the tab's own close button are the button's.
            if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
            e.preventDefault();
            onActivate();
          }}
          className={mergeClassNames(
            'group flex h-8 max-w-60 shrink-0 cursor-default items-center gap-1.5 rounded-t-md border-t-2 px-3 text-[13px]',
            minWidth,
            active ? 'border-accent bg-accent/15 text-ink' : 'border-transparent text-ink-muted hover:bg-hover hover:text-ink',
          )}
        >
          {icon}
          <span className="min-w-0 flex-1 truncate">{label}</span>
          {onClose && (
            <button
              type="button"
              aria-label={`Close ${label}`}
              onClick={(e) => {
                e.stopPropagation();
                onClose();
              }}
              className="flex size-5 items-center justify-center rounded text-ink-faint hover:bg-hover hover:text-ink"
            >
              <X aria-hidden className="size-3.5" />
            </button>
          )}
        </div>
      </Menu.Trigger>
      <ContextMenuPanel className="text-sm">{menu}</ContextMenuPanel>
    </Menu.Root>
  );
}

/** A toolbar button: its icon, with its label as accessible name and tooltip. */
function ToolButton({ label, icon: Icon, onClick }: { label: string; icon: LucideIcon; onClick: () => void }) {
  return (
    <WithTooltip text={label}>
      <Button type="button" size="icon" aria-label={label} onClick={onClick}>
        <Icon />
      </Button>
    </WithTooltip>
  );
}

/** The list view's "Fields" menu and its collapse and expand buttons. */
function ListTools({ fields, onToggleField, onCollapseAll, onExpandAll }: NonNullable<TabStripProps['listTools']>) {
  return (
    <>
      <Menu.Root>
        <Menu.Trigger asChild>
          <span className="flex">
            <WithTooltip text="Fields">
              <Button type="button" size="icon" aria-label="Fields" aria-haspopup="menu" onClick={openContextMenuAtButton}>
                <ListChecks />
              </Button>
            </WithTooltip>
          </span>
        </Menu.Trigger>
        <ContextMenuPanel aria-label="List fields" className="text-sm">
          {fields.length === 0 && <ContextMenuRow disabled>No project fields</ContextMenuRow>}
          {fields.map((field) => (
            <ContextMenuCheckRow key={field.key} checked={field.shown} onSelect={(e) => e.preventDefault()} onCheckedChange={() => onToggleField(field.key)}>
              <ContextMenuCheckMark className="absolute left-2 flex">
                <Check aria-hidden className="size-3.5" />
              </ContextMenuCheckMark>
              {field.label}
            </ContextMenuCheckRow>
          ))}
        </ContextMenuPanel>
      </Menu.Root>
      <ToolButton label="Collapse all" icon={ChevronsDownUp} onClick={onCollapseAll} />
      <ToolButton label="Expand all" icon={ChevronsUpDown} onClick={onExpandAll} />
    </>
  );
}

type ListField = NonNullable<TabStripProps['listTools']>['fields'][number];
const sameField = (a: ListField, b: ListField) => a.key === b.key && a.label === b.label && a.shown === b.shown;

/** The strip, whose buttons' tooltips share their delays. */
export function TabStrip(props: TabStripProps) {
  return (
    <TooltipProvider>
      <LatestStrip {...props} />
    </TooltipProvider>
  );
}

function LatestStrip({ cards, listTools, ...props }: TabStripProps) {
  const session = props.boardSession;
  // Only the open tabs' cards are looked up: a long project's cards are not mapped on every state.
  const open = new Set(session.openCardIds);
  const byId = new Map<string, Card>();
  if (open.size > 0) for (const card of cards) if (open.has(card.id)) byId.set(card.id, card);
  // An unchanged card keeps its object from one state to the next, and so the list keeps its own.
  const openCards = useKeptWhileEqual(
    session.openCardIds.map((id) => byId.get(id)).filter((card): card is Card => !!card),
    sameItems,
  );
  const fields = useKeptWhileEqual(listTools?.fields ?? [], (a, b) => sameItems(a, b, sameField));
  const onToggleField = useLatestCallback(listTools?.onToggleField);
  const onCollapseAll = useLatestCallback(listTools?.onCollapseAll);
  const onExpandAll = useLatestCallback(listTools?.onExpandAll);
  const tools = useMemo(
    () => (onToggleField && onCollapseAll && onExpandAll ? { fields, onToggleField, onCollapseAll, onExpandAll } : undefined),
    [fields, onToggleField, onCollapseAll, onExpandAll],
  );
  return (
    <MemoStrip
      {...props}
      openCards={openCards}
      listTools={tools}
      onToggleContinuous={useLatestCallback(props.onToggleContinuous)}
      onOpenBoardSettings={useLatestCallback(props.onOpenBoardSettings)}
      onEditFilter={useLatestCallback(props.onEditFilter)}
      onActivateTab={useLatestCallback(props.onActivateTab)}
      onCloseTab={useLatestCallback(props.onCloseTab)}
      onCloseContinuous={useLatestCallback(props.onCloseContinuous)}
      onCloseOtherTabs={useLatestCallback(props.onCloseOtherTabs)}
      onCloseAllEditorTabs={useLatestCallback(props.onCloseAllEditorTabs)}
      onPopOutWorkspace={useLatestCallback(props.onPopOutWorkspace)}
      onOpenInPopup={useLatestCallback(props.onOpenInPopup)}
      onCopyCardPath={useLatestCallback(props.onCopyCardPath)}
      onBoardDisplayModeChange={useLatestCallback(props.onBoardDisplayModeChange)}
      onCloseAllCardWindows={useLatestCallback(props.onCloseAllCardWindows)}
      onTearContinuous={useLatestCallback(props.onTearContinuous)}
      onCardDropOnBoard={useLatestCallback(props.onCardDropOnBoard)}
    />
  );
}

/** The strip itself, given the open tabs' cards rather than the project's. */
const MemoStrip = memo(function TabStripView(props: Omit<TabStripProps, 'cards'> & { openCards: Card[] }) {
  const { boardSession: session, openCards } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const windowLabel = props.filterView ? 'Open in New Window' : 'Open Board in New Window';
  // The board's tab, then the continuous document's or the cards'. A tab is opened with Enter,
  // Space or a click, not by moving to it.
  const activeTab =
    session.activeTab === 'board' ? 0 : session.continuousDocumentOpen ? (session.activeTab === 'continuous' ? 1 : -1) : openCards.findIndex((c) => c.id === session.activeTab) + 1 || -1;
  const strip = roving('tablist', activeTab, { follows: false });

  useEffect(() => listenForAcceptedDrops(), []);

  useEffect(() => {
    if (session.activeTab === 'board') return;
    scroller.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }, [session.activeTab, session.openCardIds]);

  return (
    <div data-tab-strip className="flex h-10 shrink-0 items-end gap-2 border-b border-line px-2" data-main-tab-strip={props.isMainWindowStrip ? '' : undefined}>
      {/* A strip narrower than its tabs cuts them off rather than running them under the toolbar. */}
      <div {...strip.group} aria-label={`${props.workspaceName} tabs`} className="flex min-w-0 flex-1 items-end gap-0.5 overflow-hidden">
        <Tab
          item={strip.item(0)}
          minWidth="min-w-[7rem]"
          label={props.workspaceName}
          icon={props.filterView ? <ListFilter aria-hidden className="size-3.5 shrink-0" /> : <Columns3 aria-hidden className="size-3.5 shrink-0" />}
          onActivate={() => props.onActivateTab('board')}
          onTear={props.onPopOutWorkspace}
          dropHandlers={props.boardId && props.onCardDropOnBoard ? boardDropHandlers(props.boardId, props.onCardDropOnBoard) : undefined}
          menu={
            <>
              <ContextMenuRow onSelect={props.onPopOutWorkspace}>{windowLabel}</ContextMenuRow>
              <ContextMenuRow disabled={openCards.length === 0} onSelect={props.onCloseAllEditorTabs}>
                Close Others
              </ContextMenuRow>
              <ContextMenuRow disabled={openCards.length === 0} onSelect={props.onCloseAllEditorTabs}>
                Close All Tabs
              </ContextMenuRow>
            </>
          }
        />
        <div ref={scroller} data-editor-tab-scroll className="flex min-w-0 items-end gap-0.5 overflow-x-auto">
          {session.continuousDocumentOpen ? (
            <Tab
              item={strip.item(1)}
              minWidth="min-w-[10rem]"
              label="Continuous document"
              onActivate={() => props.onActivateTab('continuous')}
              onClose={props.onCloseContinuous}
              onTear={props.onTearContinuous}
              menu={
                <>
                  <ContextMenuRow onSelect={props.onCloseContinuous}>Close</ContextMenuRow>
                  {props.onTearContinuous && <ContextMenuRow onSelect={() => props.onTearContinuous?.()}>Open Document in New Window</ContextMenuRow>}
                  <ContextMenuRow onSelect={props.onPopOutWorkspace}>{windowLabel}</ContextMenuRow>
                </>
              }
            />
          ) : (
            openCards.map((card, at) => (
              <Tab
                key={card.id}
                item={strip.item(at + 1)}
                minWidth="min-w-[8rem]"
                label={card.title || 'Untitled'}
                onActivate={() => props.onActivateTab(card.id)}
                onClose={() => props.onCloseTab(card.id)}
                payload={props.boardId ? { card: card.id, fromBoard: props.boardId } : null}
                onTear={() => props.onOpenInPopup(card.id)}
                menu={
                  <>
                    <ContextMenuRow onSelect={() => props.onOpenInPopup(card.id)}>Open in Pop-up</ContextMenuRow>
                    <ContextMenuDivider />
                    <ContextMenuRow onSelect={() => props.onCloseTab(card.id)}>Close</ContextMenuRow>
                    <ContextMenuRow disabled={openCards.length <= 1} onSelect={() => props.onCloseOtherTabs(card.id)}>
                      Close Others
                    </ContextMenuRow>
                    <ContextMenuRow onSelect={props.onCloseAllEditorTabs}>Close All Tabs</ContextMenuRow>
                    <ContextMenuDivider />
                    <ContextMenuRow onSelect={() => props.onCopyCardPath(card.id)}>Copy Path on Disk</ContextMenuRow>
                    <ContextMenuRow onSelect={props.onPopOutWorkspace}>{windowLabel}</ContextMenuRow>
                  </>
                }
              />
            ))
          )}
        </div>
      </div>
      <div role="toolbar" aria-label={props.toolbarLabel} className="flex items-center gap-0.5 pb-1">
        {props.onEditFilter && <ToolButton label="Edit filter" icon={PenLine} onClick={props.onEditFilter} />}
        {props.showDisplayMode && (
          <div role="group" aria-label="Board display" className="flex items-center gap-0.5">
            {BOARD_DISPLAY_MODES.map((mode) => [mode, ...DISPLAY_MODE_BUTTONS[mode]] as const).map(([mode, label, Icon]) => (
              <WithTooltip key={mode} text={label}>
                <Button
                  type="button"
                  size="icon"
                  aria-label={label}
                  aria-pressed={session.boardDisplayMode === mode}
                  className={session.boardDisplayMode === mode ? 'bg-accent/15 text-accent' : undefined}
                  onClick={() => props.onBoardDisplayModeChange(mode)}
                >
                  <Icon />
                </Button>
              </WithTooltip>
            ))}
            {props.listTools && session.boardDisplayMode === 'list' && <ListTools {...props.listTools} />}
            {props.onOpenBoardSettings && <ToolButton label="Board settings" icon={Settings2} onClick={props.onOpenBoardSettings} />}
            {props.onToggleContinuous && (
              <WithTooltip text="Continuous document">
                <Button type="button" size="icon" aria-label="Continuous document" aria-pressed={session.continuousDocumentOpen} onClick={props.onToggleContinuous}>
                  <ScrollText />
                </Button>
              </WithTooltip>
            )}
          </div>
        )}
        <ToolButton label="Close all cards" icon={CopyX} onClick={props.onCloseAllCardWindows} />
        <ToolButton label="Pop out" icon={PanelRightOpen} onClick={props.onPopOutWorkspace} />
      </div>
    </div>
  );
});
