// The body of a card window: one card at a time in the card editor, under the window's title
// bar with its menus (no File menu; the items that need a board or the project's windows are
// disabled or do nothing here). Following a link rebinds the window to the linked card (the
// window keeps its label) and Back returns along the cards shown before.
import type { BodyLineRequest } from '../editor/cardLinks';
import { BODY_LINE_KEY, STALE_LINE_NOTE, takeBodyLine } from './bodyLineHandoff';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useProjectExpansions } from '../editor/textExpansions';
import type { Backend } from '../native/backend';
import { inHost, listen, shellOp } from '../native/bridge';
import { announceToProject } from './projectBroadcasts';
import { CenteredNotice } from './CenteredNotice';
import { ErrorBanner } from './ErrorBanner';
import type { CardWindowGeometry } from '../native/uiSession';
import { projectOf, rootOf, type WorkspaceState } from '../native/types';
import { CardEditor, type EditorSession, type SplitMode } from '../editor/CardEditor';
import { ReferencesPanel } from '../editor/ReferencesPanel';
import { useCommentsHubValue } from '../editor/commentsHub';
import { AppTitleBar } from './TitleBar';
import { useUpdateController } from './updates/useUpdateController';
import { UpdateAvailableChip, UpdateDialog, UpdateToast } from './updates/UpdateViews';
import { NoticeStack } from '../kit/NoticeBar';
import { projectOpen, windowActionContext } from './actionContext';
import { newCard } from './newCard';
import { ShortcutBindingsProvider, useShortcut, useShortcutBindings } from '../kit/ShortcutBindings';
import { NamePrompt } from '../boards/dialogs';
import { runWorkspaceCommand } from '../native/commandRunner';
import { addedCardId, newCardColumn } from './shellDialogRules';
import { useEditorCapabilities } from './shellTimers';
import { boardContext, cardNeighbours, shownBoard } from './cardOpening';

export { boardContext, shownBoard };
import { DistractionFreeAllowances } from '../kit/distractionFree';
import type { AppInfo } from '../native/types';
import { messageOf } from '../native/errors';
import { setWorkspace, stepProjectHistory, useWorkspace } from '../workspace/workspaceStore';
import { createWindowStore, setDialog, setDistractionFree as setDistractionFreeOf, setWindow, useWindowDistractionFree, useWindowValue } from './windowStore';
import { createEditorStore, editorRef, registerEditorSession } from './editorStore';

export interface CardWindowProps {
  backend: Backend;
  cardId: string;
  originBoard?: string | null;
  originFilter?: string | null;
  appInfo?: AppInfo | null;
}

const windowOp = (name: string, args: object = {}) => shellOp(`plugin:window|${name}`, args).catch(() => null);

export const cardWindowTitle = (title: string | null | undefined) => `${(title ?? '').trim() || 'Untitled'} — Norvi`;

/** Navigation of a card window: the current card and the cards shown before it. */
export function navigateCardWindow(
  state: { current: string; back: string[] },
  target: string,
  record: boolean,
): { current: string; back: string[] } | null {
  if (target === state.current) return null;
  return { current: target, back: record ? [...state.back, state.current] : state.back };
}


export function CardWindow(props: CardWindowProps) {
  return (
    <ShortcutBindingsProvider backend={props.backend}>
      <CardWindowBody {...props} />
    </ShortcutBindingsProvider>
  );
}

function CardWindowBody(props: CardWindowProps) {
  const { backend } = props;
  const workspace = useWorkspace();
  const project = projectOf(workspace);
  const root = rootOf(workspace);
  // The card window reads the project's expansions when it opens, as the main window does.
  useProjectExpansions(backend, project);
  const [place, setPlace] = useState<{ current: string; back: string[] }>({ current: props.cardId, back: [] });
  // The window's store knows from the start the card shown and the board or filter it was opened from.
  const [windowStore] = useState(() =>
    createWindowStore('card', {
      windowCard: props.cardId,
      selection: props.originBoard ? { kind: 'board', id: props.originBoard } : props.originFilter ? { kind: 'filter', id: props.originFilter } : null,
    }),
  );
  const error = useWindowValue(windowStore, (w) => w.error);
  const setError = useCallback((message: string | null) => setWindow(windowStore, 'error', message), [windowStore]);
  const showEditorToolbar = useWindowValue(windowStore, (w) => w.showEditorToolbar);
  const distractionFree = useWindowValue(windowStore, (w) => w.distractionFree);
  const setDistractionFree = useCallback((on: boolean) => setDistractionFreeOf(windowStore, on), [windowStore]);
  // A change of the focused editor draws the window again; its title bar reads the editor from the store.
  const [, setEditorActive] = useState(false);
  const allowances = useWindowDistractionFree(windowStore);
  const updatesOpen = useWindowValue(windowStore, (w) => w.dialogs.updates);
  const setUpdatesOpen = useCallback((open: boolean) => setDialog(windowStore, 'updates', open), [windowStore]);
  const updates = useUpdateController({
    backend,
    appInfo: props.appInfo,
    distractionFree,
    enableCelebration: false,
    dialogOpen: updatesOpen,
    onDialogOpenChange: setUpdatesOpen,
  });
  const referencesOpen = useCommentsHubValue((hub) => hub.referencesOpen);
  const [editorStore] = useState(createEditorStore);
  const [save] = useState(() => editorRef(editorStore, 'save'));
  const live = useRef({ place, project });
  live.current = { place, project };

  // A chat link's line: the editor puts the caret there; a line past the body's end shows its
  // last line, and a quiet note says so until the author carries on.
  const [lineFocus, setLineFocus] = useState<BodyLineRequest | null>(null);
  const [staleLine, setStaleLine] = useState(false);
  useEffect(() => {
    const shown = place.current;
    setStaleLine(false);
    const take = () => {
      const request = takeBodyLine(shown);
      if (!request) return;
      setStaleLine(false);
      setLineFocus(request);
    };
    take();
    const onStorage = (event: StorageEvent) => event.key === BODY_LINE_KEY && event.newValue !== null && take();
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [place.current]);

  const card = project?.cards.find((c) => c.id === place.current);
  const board = project ? shownBoard(project, place.current, props.originBoard) : undefined;
  const cardNavigation = useMemo(
    () => (project ? cardNeighbours(project, boardContext(project, place.current, props.originBoard), place.current) : null),
    [project, place.current, props.originBoard],
  );

  useEffect(() => {
    if (!inHost()) return;
    void windowOp('set_title', { value: cardWindowTitle(card?.title) });
  }, [card?.title]);

  const navigate = useCallback(
    (target: string, record: boolean, back?: string[]) => {
      const previous = live.current.place.current;
      const next = back ? { current: target, back } : navigateCardWindow(live.current.place, target, record);
      if (!next || target === previous) return;
      live.current.place = next;
      setPlace(next);
      setWindow(windowStore, 'windowCard', target);
      const url = new URL(window.location.href);
      url.searchParams.set('cardWindow', target);
      window.history.replaceState(window.history.state, '', url.toString());
      const title = live.current.project?.cards.find((c) => c.id === target)?.title;
      void windowOp('set_title', { value: cardWindowTitle(title) });
      announceToProject('card-window-showing', { card: target, previous }).catch(() => {});
      backend.rebindCardWindow(target, previous).catch(() => {});
    },
    [backend, windowStore],
  );

  // "New Card" (Ctrl+N and the Project menu): an "Untitled" card below the window's card on its
  // board, shown in this window; the New Card prompt when the board does not hold the card.
  const newCardPrompt = useWindowValue(windowStore, (w) => w.dialogs.newCard !== null);
  const closeNewCardPrompt = () => setDialog(windowStore, 'newCard', null);
  const run = useCallback((call: () => Promise<WorkspaceState>) => runWorkspaceCommand(call, setWorkspace, setError), []);
  useEffect(() => setWindow(windowStore, 'cardOpener', () => (cardId: string) => navigate(cardId, true)), [windowStore, navigate]);
  const promptBoard = project ? (shownBoard(project, place.current, props.originBoard) ?? project.boards[0]) : undefined;

  const saveGeometry = useCallback(async () => {
    try {
      const [position, size, scale] = await Promise.all([
        shellOp<{ x: number; y: number }>('plugin:window|outer_position'),
        shellOp<{ width: number; height: number }>('plugin:window|inner_size'),
        shellOp<number>('plugin:window|scale_factor'),
      ]);
      const factor = scale || 1;
      const geometry: CardWindowGeometry = {
        x: position.x / factor,
        y: position.y / factor,
        width: size.width / factor,
        height: size.height / factor,
      };
      await backend.storeCardWindowGeometry(live.current.place.current, geometry);
    } catch {
      // The geometry is only a convenience.
    }
  }, [backend]);

  // The geometry is saved 300 ms after the window last moved or changed size.
  useEffect(() => {
    if (!inHost()) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const restart = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void saveGeometry(), 300);
    };
    const stops = [listen('norvi-window-moved', restart), listen('norvi-window-resized', restart)];
    return () => {
      if (timer) clearTimeout(timer);
      stops.forEach((stop) => stop.then((unlisten) => unlisten(), () => {}));
    };
  }, [saveGeometry]);

  const close = useCallback(async () => {
    try {
      await save.current?.();
    } catch {
      // A failed save is shown; the drafts already hold the text.
    }
    await saveGeometry();
    await windowOp('close');
  }, [saveGeometry]);

  const promote = useCallback(async () => {
    try {
      await save.current?.();
    } catch {
      return;
    }
    await announceToProject('card-promote-to-tab', {
      card: live.current.place.current,
      originBoard: props.originBoard ?? null,
      originFilter: props.originFilter ?? null,
    }).catch(() => {});
    await saveGeometry();
    await windowOp('close');
  }, [props.originBoard, props.originFilter, saveGeometry]);

  const host = useMemo(
    () => ({
      onNavigateCard: (target: string) => navigate(target, true),
      onSplitCard: async (source: string, prefix: string, suffix: string, mode: SplitMode) => {
        await save.current?.();
        const placement = live.current.project ? shownBoard(live.current.project, source, props.originBoard) : undefined;
        const result = await backend.splitCard(source, prefix, suffix, placement && placement.kind !== 'timeline' ? placement.id : null);
        setWorkspace(result.state);
        backend
          .migrateInlineCommentsOnSplit({
            sourceCardId: source,
            newCardId: result.newCardId,
            sourceBodyBefore: result.originalBody,
            prefixBody: prefix,
            suffixBody: suffix,
          })
          .catch(() => {});
        if (mode === 'switch') navigate(result.newCardId, false);
        return result.newCardId as string;
      },
      onProjectUndo: async (redo: boolean) => {
        try {
          await stepProjectHistory(backend, redo);
        } catch (failure) {
          setError(messageOf(failure));
        }
      },
      onSequenceNavigate: (target: string) => {
        void (save.current?.() ?? Promise.resolve()).then(
          () => navigate(target, true),
          (failure: unknown) => setError(messageOf(failure)),
        );
      },
      onError: setError,
      onRegisterSave: (fn: (() => Promise<void>) | null) => (save.current = fn),
      onRegisterEditorSession: (s: EditorSession | null) => {
        registerEditorSession(editorStore, s);
        setEditorActive(s !== null);
      },
      distractionFree,
      onDistractionFreeChange: setDistractionFree,
    }),
    [backend, navigate, props.originBoard, distractionFree],
  );

  // The menus ask the editor what it can do as they are drawn; a press on the title bar
  // draws them again before a menu opens.
  const [, redrawMenus] = useState(0);
  const { keys } = useShortcutBindings();
  useEditorCapabilities(editorStore, !!card, place.current);
  const context = windowActionContext(windowStore, editorStore, backend, keys);
  useShortcut('project.new-card', () => (projectOpen(context) ? void newCard(context) : false));
  // The window keeps its own sequence of cards, the order of its card's board: the menus move along it as its editor does.
  const { onSequenceNavigate } = host;
  useEffect(() => {
    setWindow(windowStore, 'viewNavigation', cardNavigation && { ...cardNavigation, navigate: onSequenceNavigate });
  }, [windowStore, cardNavigation, onSequenceNavigate]);

  let body;
  if (!project || !root) body = <CenteredNotice>Loading card…</CenteredNotice>;
  else if (!card) body = <CenteredNotice>This card is no longer in the project.</CenteredNotice>;
  else
    body = (
      <CardEditor
        key={card.id}
        backend={backend}
        project={project}
        projectRoot={root}
        board={board}
        card={card}
        surface="card-window"
        showEditorToolbar={showEditorToolbar}
        {...host}
        cardNavigation={cardNavigation}
        canGoBack={place.back.length > 0}
        onBack={() => {
          const previous = place.back[place.back.length - 1];
          if (previous === undefined) return;
          navigate(previous, false, place.back.slice(0, -1));
        }}
        onClose={() => void close()}
        onOpenAsTab={() => void promote()}
        bodyLineFocus={lineFocus}
        onBodyLineHandled={(stale) => {
          setLineFocus(null);
          setStaleLine(stale);
        }}
      />
    );

  return (
    <DistractionFreeAllowances value={allowances}>
      <div data-norvi-ready={project ? 'card' : undefined} className="relative flex h-full flex-col bg-surface text-ink">
        <div onPointerDownCapture={() => redrawMenus((n) => n + 1)}>
          <AppTitleBar
            title={cardWindowTitle(card?.title)}
            appInfo={props.appInfo ?? null}
            backend={backend}
            context={context}
            onSelectSearchResult={(id) => navigate(id, true)}
            onCloseWindow={() => void close()}
            updateAvailableChip={updates.showChip ? <UpdateAvailableChip controller={updates} /> : undefined}
          />
        </div>
        <div className="flex min-h-0 flex-1">
          <div className="flex min-w-0 flex-1 flex-col" onKeyDownCapture={() => setStaleLine(false)} onPointerDownCapture={() => setStaleLine(false)}>
            {staleLine && card && (
              <p role="status" data-stale-line className="shrink-0 px-4 pt-1.5 text-[12px] italic text-ink-faint">
                {STALE_LINE_NOTE}
              </p>
            )}
            <div className="min-h-0 flex-1">{body}</div>
          </div>
          {referencesOpen && project && !distractionFree && <ReferencesPanel backend={backend} project={project} onOpenCard={(id) => navigate(id, true)} onError={setError} />}
        </div>
        <NoticeStack>
          {error && <ErrorBanner message={error} onDismiss={() => setError(null)} />}
          <UpdateToast controller={updates} offerNotes={false} />
        </NoticeStack>
        {updates.dialogOpen && <UpdateDialog controller={updates} />}
        {newCardPrompt && project && promptBoard && (
          <NamePrompt
            title="New Card"
            label="Card title"
            onCancel={closeNewCardPrompt}
            onSubmit={async (title) => {
              closeNewCardPrompt();
              const column = newCardColumn(promptBoard, null);
              if (!column) return;
              const created = addedCardId(project, await run(() => backend.createCard(promptBoard.id, column, title)));
              if (created) navigate(created, true);
            }}
          />
        )}
      </div>
    </DistractionFreeAllowances>
  );
}
