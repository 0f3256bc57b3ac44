// The bar above a card's page: the way back, the previous and next card, the formatting or
// screenplay buttons, the card link, the side panels' toggles, the Markdown view, the split and
// the surface's own buttons.
import type { Editor } from '@tiptap/core';
import { whileBusy } from '../kit/busyControl';
import {
  ArrowLeft,
  Bold,
  Captions,
  ChevronLeft,
  ChevronRight,
  FileCode2,
  Heading1,
  Highlighter,
  Italic,
  List,
  ListOrdered,
  PanelTop,
  Quote,
  Scissors,
  Type,
  X,
} from 'lucide-react';
import type { LucideIcon } from 'lucide-react';
import { useEffect, useState } from 'react';
import { SCREENPLAY_ELEMENTS } from './bodyFormat';
import type { CardEditorHost } from './cardEditorTypes';
import type { ContinuousSurface } from './continuousMode';
import { runFormatCommand } from './formatCommands';

interface ToolbarFormat {
  /** The format command the button runs. */
  id: string;
  label: string;
  icon: LucideIcon;
  active?: (editor: Editor) => boolean;
}

const TOOLBAR_FORMATS: ToolbarFormat[] = [
  { id: 'bold', label: 'Bold', icon: Bold, active: (e) => e.isActive('bold') },
  { id: 'italic', label: 'Italic', icon: Italic, active: (e) => e.isActive('italic') },
  { id: 'highlight', label: 'Highlight', icon: Highlighter, active: (e) => e.isActive('highlight') },
  { id: 'style-title', label: 'Title', icon: Type, active: (e) => e.isActive('heading', { class: 'title' }) },
  { id: 'heading-1', label: 'Heading', icon: Heading1, active: (e) => e.isActive('heading', { level: 1, class: null }) },
  { id: 'block-quote', label: 'Quote', icon: Quote, active: (e) => e.isActive('blockquote') },
  { id: 'bulleted-list', label: 'Bulleted list', icon: List, active: (e) => e.isActive('bulletList') },
  { id: 'numbered-list', label: 'Numbered list', icon: ListOrdered, active: (e) => e.isActive('orderedList') },
  { id: 'callout', label: 'Callout', icon: PanelTop },
];

/** The previous and next card and the move to one. */
export interface CardNavigation {
  ids: { previousId: string | null; nextId: string | null };
  go: (id: string) => void | Promise<void>;
}

/** The previous and next card: the document's own neighbours in continuous mode, else the host's. */
export function cardNavigation(host: CardEditorHost, continuous: ContinuousSurface | undefined): CardNavigation | null {
  if (continuous) return { ids: { previousId: continuous.previousId, nextId: continuous.nextId }, go: (id: string) => continuous.onSequenceNavigate(id, 'start') };
  return host.cardNavigation && host.onSequenceNavigate ? { ids: host.cardNavigation, go: host.onSequenceNavigate } : null;
}

/** The buttons of the bar above a card's page. */
export function CardHeaderButtons(props: {
  editor: Editor | null;
  raw: boolean;
  screenplay: boolean;
  /** Whether the formatting and link buttons show (distraction-free mode may keep them out). */
  toolbarShown: boolean;
  navigation: CardNavigation | null;
  /** The continuous document's move to another card is under way. */
  navigating?: boolean;
  canGoBack?: boolean;
  onBack?: () => void;
  onCaption: () => void;
  onInsertCardLink: () => void;
  fieldsOpen: boolean;
  onToggleFields: () => void;
  appearsInAvailable: boolean;
  appearsInOpen: boolean;
  onToggleAppearsIn: () => void;
  onToggleMarkdownView: () => void;
  onSplit: () => void;
  onOpenAsTab?: () => void;
  onClose?: () => void;
}) {
  const { editor, raw, screenplay, toolbarShown, navigation } = props;
  const showToolbar = toolbarShown && !screenplay;
  return (
    <>
      {props.onBack && props.canGoBack && <IconButton label="Back" icon={ArrowLeft} onClick={props.onBack} />}
      {navigation && (
        <>
          <IconButton
            label="Previous card"
            icon={ChevronLeft}
            disabled={!navigation.ids.previousId}
            busy={props.navigating}
            onClick={() => navigation.ids.previousId && navigation.go(navigation.ids.previousId)}
          />
          <IconButton
            label="Next card"
            icon={ChevronRight}
            disabled={!navigation.ids.nextId}
            busy={props.navigating}
            onClick={() => navigation.ids.nextId && navigation.go(navigation.ids.nextId)}
          />
          <span className="mx-1 h-4 w-px bg-line" aria-hidden />
        </>
      )}
      {showToolbar && editor && !raw && <FormatToolbar editor={editor} />}
      {showToolbar && editor && !raw && <IconButton label="Caption" icon={Captions} onClick={props.onCaption} />}
      {toolbarShown && screenplay && editor && <ScreenplayToolbar editor={editor} />}
      {toolbarShown && (editor || raw) && (
        <button
          type="button"
          aria-label="Insert card link"
          title="Insert card link"
          onMouseDown={(event) => event.preventDefault()}
          onClick={props.onInsertCardLink}
          className="rounded-md px-1.5 py-0.5 font-mono text-[13px] font-semibold text-ink-muted hover:bg-hover hover:text-ink"
        >
          [[
        </button>
      )}
      <div className="flex-1" />
      <PanelToggle label="Fields" open={props.fieldsOpen} onToggle={props.onToggleFields} />
      {props.appearsInAvailable && <PanelToggle label="Appears in" open={props.appearsInOpen} onToggle={props.onToggleAppearsIn} />}
      <IconButton label="Markdown view" icon={FileCode2} pressed={raw} onClick={props.onToggleMarkdownView} />
      <IconButton label="Split card here" icon={Scissors} disabled={!editor && !raw} onClick={props.onSplit} />
      {props.onOpenAsTab && (
        <button type="button" className="whitespace-nowrap rounded-md px-2 py-1 text-xs text-ink-muted hover:bg-hover hover:text-ink" onClick={props.onOpenAsTab}>
          Open as tab
        </button>
      )}
      {props.onClose && <IconButton label="Close card" icon={X} onClick={props.onClose} />}
    </>
  );
}

/** Draws the calling toolbar again as the caret moves (and nothing else of the surface). */
function useCaretRedraw(editor: Editor) {
  const [, setTick] = useState(0);
  useEffect(() => {
    // Drawn once the caret rests, so that typing draws nothing but the text.
    let timer: ReturnType<typeof setTimeout> | null = null;
    const redraw = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => setTick((n) => n + 1), 120);
    };
    editor.on('selectionUpdate', redraw);
    return () => {
      if (timer) clearTimeout(timer);
      editor.off('selectionUpdate', redraw);
    };
  }, [editor]);
}

export function ScreenplayToolbar({ editor }: { editor: Editor }) {
  useCaretRedraw(editor);
  const element = (editor.getAttributes('paragraph').screenplayElement as string | undefined) ?? 'action';
  return (
    <div role="toolbar" aria-label="Screenplay" className="flex items-center gap-2 text-xs text-ink-muted">
      <label className="flex items-center gap-2">
        Element
        <select
          aria-label="Screenplay element"
          value={element}
          onChange={(event) => editor.chain().focus().setScreenplayElement(event.target.value).run()}
          className="rounded-md border border-line bg-panel px-2 py-1 text-xs text-ink outline-none focus:border-accent"
        >
          {SCREENPLAY_ELEMENTS.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.label}
            </option>
          ))}
          {!SCREENPLAY_ELEMENTS.some((entry) => entry.id === element) && <option value={element}>{element}</option>}
        </select>
      </label>
      <span className="text-ink-faint">Tab changes the element, Enter starts the next one.</span>
    </div>
  );
}

/** The formatting buttons; only they are drawn again as the caret moves. */
export function FormatToolbar({ editor }: { editor: Editor }) {
  useCaretRedraw(editor);
  return (
    <div role="toolbar" aria-label="Formatting" className="flex items-center gap-0.5">
      {TOOLBAR_FORMATS.map((format) => (
        <IconButton
          key={format.id}
          label={format.label}
          icon={format.icon}
          pressed={format.active?.(editor) ?? undefined}
          onClick={() => runFormatCommand(editor, format.id)}
        />
      ))}
    </div>
  );
}

/** A header button that opens and closes one of the surface's side panels. */
export function PanelToggle({ label, open, onToggle }: { label: string; open: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={open}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onToggle}
      className={`rounded-md px-2 py-1 text-xs hover:bg-hover hover:text-ink ${open ? 'bg-hover text-ink' : 'text-ink-muted'}`}
    >
      {label}
    </button>
  );
}

export function IconButton({
  label,
  icon: Icon,
  onClick,
  pressed,
  disabled,
  busy = false,
}: {
  label: string;
  icon: LucideIcon;
  onClick: () => void;
  pressed?: boolean;
  disabled?: boolean;
  /** Whether the card's work keeps the button from acting now: it keeps the focus and refuses. */
  busy?: boolean;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      disabled={disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
      {...whileBusy(busy)}
      className={`rounded-md p-1.5 text-ink-muted hover:bg-hover hover:text-ink disabled:opacity-40 aria-disabled:opacity-40 ${pressed ? 'bg-hover text-ink' : ''}`}
    >
      <Icon aria-hidden className="size-4" />
    </button>
  );
}
