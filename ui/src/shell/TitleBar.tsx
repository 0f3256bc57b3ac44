// The window's own title bar (the windows are frameless): the product's name, the menu bar,
// the window title, the command palette, the AI panel button, the version and the window's
// minimise, maximise and close buttons. The palette's commands are built here on every render
// from what the window passes; the menus when what they read changed, or as a menu opens.
import { Minus, Square, X } from 'lucide-react';
import { type MouseEvent as ReactMouseEvent, type ReactNode, useRef, useState } from 'react';
import { shellOp } from '../native/bridge';
import { flushAllDrafts } from '../kit/draftFlushes';
import { CommandPalette } from './CommandPalette';
import { MenuBar } from './MenuBar';
import { type AppMenu, buildAppMenus, menuInputs, sameMenuInputs } from './menuModel';
import { actionRow, paletteCommands, runAction } from './actions';
import { type ActionContext, aiPanelAvailable, omitFile, projectOpen } from './actionContext';
import { useWindowValue } from './windowStore';
import type { CardSearchBackend } from './palette';
import { AiPanelButton } from './deferred';
import type { AppInfo } from '../native/types';

const windowOp = (name: string) => () => void shellOp(`plugin:window|${name}`).catch(() => {});
// The window closes from its own button only after its card editors have sent what they hold: the
// host flushes a window closed from outside it, not one the page closes.
const closeAfterDrafts = () => void flushAllDrafts().finally(windowOp('close'));

const interactive = 'button, input, textarea, a, [role="menubar"], .titlebar-no-drag, .titlebar-controls';

const TITLE_BAR = 'relative z-20 flex h-9 shrink-0 items-center gap-2 border-b border-line pl-3';
const TITLE_BAR_STYLE = { backgroundImage: 'var(--chrome-gradient)' };

// The bar moves the window when dragged and maximises it on a double click, outside its controls.
const dragRegion = {
  'data-norvi-drag-region': true,
  onMouseDown: (event: ReactMouseEvent) => {
    if (event.button !== 0 || (event.target as Element).closest(interactive)) return;
    if (event.detail === 2) windowOp('internal_toggle_maximize')();
    else windowOp('start_dragging')();
  },
};

/** The window's minimise, maximise and close buttons. */
function WindowControls({ onClose }: { onClose?: () => void }) {
  return (
    <div className="titlebar-controls flex h-full items-stretch">
      <button type="button" aria-label="Minimize" className="flex w-11 items-center justify-center text-ink-muted hover:bg-hover" onClick={windowOp('minimize')}>
        <Minus className="size-4" />
      </button>
      <button type="button" aria-label="Maximize" className="flex w-11 items-center justify-center text-ink-muted hover:bg-hover" onClick={windowOp('toggle_maximize')}>
        <Square className="size-3.5" />
      </button>
      <button type="button" aria-label="Close" className="flex w-11 items-center justify-center text-ink-muted hover:bg-red-700 hover:text-white" onClick={onClose ?? closeAfterDrafts}>
        <X className="size-4" />
      </button>
    </div>
  );
}

function ProductMark() {
  return (
    <span className="flex shrink-0 items-center gap-1.5 text-[13px] font-semibold text-ink">
      <svg aria-hidden viewBox="0 0 20 20" className="size-5">
        <rect x="1" y="1" width="18" height="18" rx="5" fill="rgb(var(--color-accent-rgb))" />
        <path d="M6 14V6l8 8V6" stroke="rgb(var(--color-surface-rgb))" strokeWidth="2" fill="none" strokeLinecap="round" strokeLinejoin="round" />
      </svg>
      Norvi
    </span>
  );
}

/** The title bar of a window without menus: the product's name, the window's title and its controls. */
export function PlainTitleBar({ title }: { title: string }) {
  return (
    <header {...dragRegion} className={TITLE_BAR} style={TITLE_BAR_STYLE}>
      <ProductMark />
      <span data-window-title className="min-w-0 flex-1 truncate text-center text-[12px] text-ink-muted">
        {title}
      </span>
      <WindowControls />
    </header>
  );
}

// A context whose members are those of the latest one the window passed: what menus built
// earlier run against when chosen.
const latestOf = (live: { current: ActionContext }): ActionContext =>
  Object.defineProperties(
    {} as ActionContext,
    Object.fromEntries(Object.keys(live.current).map((key) => [key, { enumerable: true, get: () => live.current[key as keyof ActionContext] }])),
  );

/**
 * The menus of the context: built again only when what they read changed or a menu opened (the
 * window draws on every key typed, and the editor's own state is read as a menu opens).
 */
function useAppMenus(context: ActionContext, openings: number): AppMenu[] {
  const live = useRef(context);
  live.current = context;
  const [latest] = useState(() => latestOf(live));
  const built = useRef<{ inputs: Record<string, unknown>; openings: number; menus: AppMenu[] } | null>(null);
  const inputs = menuInputs(context);
  if (!built.current || built.current.openings !== openings || !sameMenuInputs(built.current.inputs, inputs))
    built.current = { inputs, openings, menus: buildAppMenus(latest) };
  return built.current.menus;
}

export interface AppTitleBarProps {
  title: string;
  appInfo: AppInfo | null;
  backend: CardSearchBackend;
  /** What the menus, the palette and the AI panel button are drawn from and run against. */
  context: ActionContext;
  onSelectSearchResult: (cardId: string) => void;
  updateAvailableChip?: ReactNode;
  /** Closes the window the window's own way (a card window saves first); else it just closes. */
  onCloseWindow?: () => void;
}

export function AppTitleBar({ title, appInfo, backend, context, onSelectSearchResult, updateAvailableChip, onCloseWindow }: AppTitleBarProps) {
  // Opening a menu draws the bar again, so that the menu reads the state of that moment.
  const [openings, setOpenings] = useState(0);
  const aiOffered = useWindowValue(context.window, () => aiPanelAvailable(context));
  const menus = useAppMenus(context, openings);
  // Windows without a File menu have no palette.
  const fileless = omitFile(context);
  const commands = fileless ? [] : paletteCommands(context);
  return (
    <header {...dragRegion} className={TITLE_BAR} style={TITLE_BAR_STYLE}>
      <ProductMark />
      <MenuBar menus={menus} onOpen={() => setOpenings((n) => n + 1)} />
      <span data-window-title className="min-w-0 flex-1 truncate text-center text-[12px] text-ink-muted">
        {title}
      </span>
      <div className="titlebar-no-drag flex min-w-0 items-center gap-2">
        {!fileless && (
          <CommandPalette
            backend={backend}
            projectOpen={projectOpen(context)}
            commands={commands}
            onSelectCard={onSelectSearchResult}
          />
        )}
        {aiOffered && <AiPanelButton open={actionRow('ai-panel').checked?.(context)} onToggle={() => runAction('ai-panel', context)} />}
        {updateAvailableChip}
        <span className="text-[11px] text-ink-faint">{appInfo ? `v${appInfo.version}` : '…'}</span>
      </div>
      <WindowControls onClose={onCloseWindow} />
    </header>
  );
}
