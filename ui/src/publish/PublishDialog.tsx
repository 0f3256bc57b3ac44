// The publish dialog: the author chooses the format, theme, columns, structure and document
// options of one board's manuscript, watches a live HTML preview in a device frame, and saves
// the file through the system's save dialog. The native side builds the manuscript; this only
// assembles the options and calls the two publish commands.
import { LoaderCircle, X, ZoomIn, ZoomOut } from 'lucide-react';
import { type ReactNode, type Ref, useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { whileBusy } from '../kit/busyControl';
import { mergeClassNames } from '../kit/classNames';
import { inHost, projectFileUrl } from '../native/bridge';
import { messageOf } from '../native/errors';
import { toggled } from '../kit/SectionedSettingsDialog';
import { useInitialFocus } from '../kit/Dialog';
import { useModalDialog } from '../kit/modalFocus';
import type { BoardRecord, FieldSchema } from '../native/records';
import { wheelZoomStep } from '../boards/zoom';
import { PUBLISH_THEMES } from '../native/generated/nativeCommands';
import { CoverImagePicker } from './CoverImagePicker';
import {
  FIT_ZOOM_INDEX,
  NOTE_PLACEMENTS,
  PREVIEW_DEVICES,
  PUBLISH_FORMATS,
  STRUCTURE_ROLES,
  ZOOM_STEPS,
  type PreviewDevice,
  type PublishChoices,
  type PublishFormat,
  type PublishOptions,
  buildPublishOptions,
  fieldsSummary,
  fitScale,
  initialChoices,
  previewScale,
  publishPath,
  resolveAttachmentImageSources,
  stepZoomIndex,
  zoomLabel,
} from './publishRules';

const UNAVAILABLE = '<p>Preview unavailable</p>';

export interface PublishDialogProps {
  backend: Pick<Backend, 'previewPublishHtml' | 'publishBoard' | 'chooseSaveFile'>;
  board: BoardRecord;
  catalog: readonly Pick<FieldSchema, 'key' | 'label'>[];
  projectRoot: string | null;
  coverImage: string | null | undefined;
  historyEntry: string | null;
  onSetCover: (fileName: string, bytes: number[]) => void;
  onClearCover: () => void;
  onSaveDefaults: (options: PublishOptions) => void | Promise<unknown>;
  onClose: () => void;
  onError: (message: string) => void;
  /** Told the path of the file a publish wrote. */
  onPublished?: (path: string) => void;
  /** Told when a publish starts and ends, so that a host's own close keys wait for it. */
  onBusyChange?: (busy: boolean) => void;
}

const controlClass = 'h-8 w-full rounded-lg border border-line bg-surface px-2 text-[13px] text-ink outline-none focus:border-accent disabled:opacity-50 aria-disabled:opacity-50';

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 border-b border-line pb-4 last:border-b-0">
      <h3 className="text-[11px] font-semibold uppercase tracking-wider text-ink-faint">{title}</h3>
      {children}
    </section>
  );
}

function Labelled({ label, note, children }: { label: string; note?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-[13px] font-medium text-ink">{label}</span>
      {note && <p className="text-[12px] text-ink-muted">{note}</p>}
      {children}
    </div>
  );
}

function Check({
  label,
  name,
  note,
  checked,
  disabled = false,
  busy,
  onChange,
}: {
  label: string;
  name?: string;
  note?: string;
  checked: boolean;
  disabled?: boolean;
  busy: boolean;
  onChange: (on: boolean) => void;
}) {
  const noteId = useId();
  return (
    <label className={mergeClassNames('flex items-start gap-2 text-[13px] text-ink', (disabled || busy) && 'opacity-50')}>
      <input
        type="checkbox"
        aria-label={name ?? label}
        aria-describedby={note ? noteId : undefined}
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked)}
        className="mt-0.5 size-4 shrink-0 accent-[var(--color-accent)]"
        {...whileBusy(busy)}
      />
      <span className="flex flex-col gap-0.5">
        <span>{label}</span>
        {note && (
          <span id={noteId} className="text-[12px] text-ink-muted">
            {note}
          </span>
        )}
      </span>
    </label>
  );
}

/** One box per item; a ticked item goes to the end of the chosen list, an unticked one leaves it. */
function CheckList({
  items,
  chosen,
  busy,
  onChange,
}: {
  items: readonly { key: string; label: string }[];
  chosen: readonly string[];
  busy: boolean;
  onChange: (chosen: string[]) => void;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      {items.map((item) => (
        <Check
          key={item.key}
          label={item.label}
          checked={chosen.includes(item.key)}
          busy={busy}
          onChange={(on) => onChange(toggled(chosen, item.key, on))}
        />
      ))}
    </div>
  );
}

function Choice({
  name,
  value,
  options,
  busy,
  onChange,
  ref,
}: {
  name: string;
  value: string;
  options: readonly { value: string; label: string }[];
  busy: boolean;
  onChange: (value: string) => void;
  ref?: Ref<HTMLSelectElement>;
}) {
  return (
    <select ref={ref} aria-label={name} className={controlClass} value={value} onChange={(e) => onChange(e.target.value)} {...whileBusy(busy)}>
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

// The document switches; the images-in-lists box waits for associated images to be on.
const DOCUMENT_FLAGS: readonly { key: 'paragraphIndent' | 'associatedImages' | 'associatedImagesInToc'; label: string; name?: string; note: string }[] = [
  { key: 'paragraphIndent', label: 'Indent paragraphs', note: 'Apply manuscript-style first-line indents.' },
  {
    key: 'associatedImages',
    label: 'Include associated card images',
    note: "Place each card's associated image using the selected theme. Story boards default this on.",
  },
  {
    key: 'associatedImagesInToc',
    label: 'Associated images in figure/image TOC',
    name: 'Include associated images in figure/image table of contents',
    note: 'Add associated images to the figure/image table of contents for this publish.',
  },
];

const THEME_CHOICES = PUBLISH_THEMES.map((t) => ({ value: t.id, label: t.name }));

export function PublishDialog(props: PublishDialogProps) {
  const { backend, board, catalog, projectRoot, historyEntry, onError } = props;
  const [choices, setChoices] = useState<PublishChoices>(() => initialChoices(board));
  const [device, setDevice] = useState<PreviewDevice>('phone');
  const [zoomIndex, setZoomIndex] = useState(FIT_ZOOM_INDEX);
  // The preview's page takes the focus from the dialog's (Tab reaches it, and its text can be
  // scrolled with the keys), and the frame then matches no focus rule of the dialog's page: the
  // ring is drawn around it while the focus is in it.
  const [frameFocused, setFrameFocused] = useState(false);
  useEffect(() => {
    const follow = () => setFrameFocused(frame.current !== null && document.activeElement === frame.current);
    window.addEventListener('blur', follow);
    window.addEventListener('focus', follow);
    document.addEventListener('focusin', follow);
    return () => {
      window.removeEventListener('blur', follow);
      window.removeEventListener('focus', follow);
      document.removeEventListener('focusin', follow);
    };
  }, []);
  const [fit, setFit] = useState(1);
  const [preview, setPreview] = useState('');
  const [warnings, setWarnings] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [fieldsOpen, setFieldsOpen] = useState(false);
  const stage = useRef<HTMLDivElement | null>(null);
  const frame = useRef<HTMLIFrameElement | null>(null);
  const scrolls = useRef({ stageLeft: 0, stageTop: 0, frameX: 0, frameY: 0 });
  const formatField = useInitialFocus<HTMLSelectElement>();
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box);
  const set = (change: Partial<PublishChoices>) => setChoices((c) => ({ ...c, ...change }));

  const options = useMemo(() => buildPublishOptions(choices, board), [choices, board]);
  const optionsKey = JSON.stringify(options);
  const shown = PREVIEW_DEVICES.find((d) => d.key === device)!;
  const scale = previewScale(fit, zoomIndex);

  // The preview of the present choices; only the latest call's answer is shown.
  const latest = useRef(0);
  useEffect(() => {
    const call = ++latest.current;
    const show = (html: string) => {
      if (call !== latest.current) return;
      const win = frame.current?.contentWindow;
      scrolls.current = {
        stageLeft: stage.current?.scrollLeft ?? 0,
        stageTop: stage.current?.scrollTop ?? 0,
        frameX: win?.scrollX ?? 0,
        frameY: win?.scrollY ?? 0,
      };
      setPreview(html);
    };
    backend.previewPublishHtml(board.id, options, historyEntry ?? null).then(
      (html: unknown) => show(resolveAttachmentImageSources(String(html ?? ''), projectRoot, inHost() ? projectFileUrl : undefined)),
      () => show(UNAVAILABLE),
    );
    // The options are compared by their text: a new board record with the same choices sends nothing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [backend, board.id, historyEntry, projectRoot, choices.format, optionsKey]);

  const restoreScrolls = () => {
    const { stageLeft, stageTop, frameX, frameY } = scrolls.current;
    if (stage.current) {
      stage.current.scrollLeft = stageLeft;
      stage.current.scrollTop = stageTop;
    }
    const win = frame.current?.contentWindow;
    if (win && typeof win.scrollTo === 'function') win.scrollTo(frameX, frameY);
  };

  // The fitted scale: measured at first, on every resize of the stage and for another device.
  useLayoutEffect(() => {
    const element = stage.current;
    if (!element) return;
    const measure = () => setFit(fitScale({ width: element.clientWidth, height: element.clientHeight }, shown));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [shown]);

  // Ctrl or Meta with the wheel zooms the preview one step per turn instead of scrolling.
  useEffect(() => {
    const element = stage.current;
    if (!element) return;
    const onWheel = (e: WheelEvent) => {
      const step = wheelZoomStep(e);
      if (step === null) return;
      e.preventDefault();
      setZoomIndex((index) => stepZoomIndex(index, step));
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);

  // Warnings that arrive are brought into view wherever the options were scrolled to.
  const warningsPanel = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (warnings.length > 0) warningsPanel.current?.scrollIntoView?.({ block: 'nearest' });
  }, [warnings]);

  const onBusyChange = props.onBusyChange;
  useEffect(() => onBusyChange?.(busy), [busy, onBusyChange]);

  const close = () => {
    if (!busy) props.onClose();
  };

  const publish = async () => {
    const sent = buildPublishOptions(choices, board);
    const format = choices.format;
    const filterName = PUBLISH_FORMATS.find((f) => f.value === format)!.filterName;
    let path: string | null;
    try {
      path = await backend.chooseSaveFile(`${board.name}.${format}`, { name: filterName, extensions: [format] });
    } catch (failure) {
      onError(messageOf(failure));
      return;
    }
    if (!path) return;
    setBusy(true);
    let done = false;
    try {
      try {
        await props.onSaveDefaults(sent);
      } catch {
        // The host shows its own failure; the publish goes on.
      }
      const written = publishPath(path, format);
      const answer: unknown = await backend.publishBoard(board.id, sent, format, written, historyEntry ?? null);
      const list = Array.isArray(answer) ? answer.map(String) : [];
      setWarnings(list);
      props.onPublished?.(written);
      done = !(format === 'epub' && list.length > 0);
    } catch (failure) {
      onError(messageOf(failure));
    } finally {
      setBusy(false);
    }
    if (done) props.onClose();
  };

  const includedOnBoard = board.columns.filter((c) => choices.columns.includes(c.id)).length;
  const showWarnings = choices.format === 'epub' && warnings.length > 0;

  return (
    <div className="fixed inset-0 z-30 flex items-center justify-center bg-black/60">
      <div
        ref={box}
        role="dialog"
        aria-modal
        aria-label="Publish board"
        aria-describedby="publish-description"
        className="flex h-[92vh] max-h-[880px] w-[96vw] max-w-[1100px] flex-col overflow-hidden rounded-xl border border-line bg-raised text-ink shadow-2xl"
      >
        <header className="flex items-start gap-3 border-b border-line px-5 py-3">
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-base font-semibold">Publish {board.name}</h2>
            <p id="publish-description" className="text-[12px] text-ink-muted">
              Choose format, theme, and structure. Preview updates live.
            </p>
          </div>
          <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={close} {...whileBusy(busy)}>
            <X />
          </Button>
        </header>

        <div className="min-h-0 flex-1 overflow-y-auto lg:grid lg:grid-cols-[minmax(0,1fr)_minmax(320px,1.1fr)] lg:overflow-hidden">
          <div data-publish-options className="flex flex-col gap-4 px-5 py-4 lg:min-h-0 lg:overflow-y-auto">
            {showWarnings && (
              <section ref={warningsPanel} aria-label="Kindle checks" className="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2">
                <h3 className="text-[13px] font-semibold text-ink">Kindle checks (warnings only — file was saved)</h3>
                <ul className="mt-1 list-disc space-y-0.5 pl-5 text-[12px] text-ink-muted">
                  {warnings.map((w, i) => (
                    <li key={i}>{w}</li>
                  ))}
                </ul>
              </section>
            )}
            <Section title="Output">
              <Labelled label="File format">
                <Choice
                  ref={formatField}
                  name="Format"
                  value={choices.format}
                  options={PUBLISH_FORMATS}
                  busy={busy}
                  onChange={(format) => set({ format: format as PublishFormat })}
                />
              </Labelled>
              <Labelled label="Cover image">
                <CoverImagePicker
                  coverImage={props.coverImage}
                  projectRoot={projectRoot}
                  onSet={props.onSetCover}
                  onClear={props.onClearCover}
                  onError={onError}
                />
              </Labelled>
              {!props.coverImage && (
                <p className="rounded-lg border border-line bg-surface/60 px-3 py-2 text-[12px] text-ink-muted">
                  No cover image is set. You can still publish; stores often expect a cover for ebooks.
                </p>
              )}
              <div className="grid grid-cols-[minmax(0,1fr)_8rem] gap-3">
                <Labelled label="Publishing theme">
                  <Choice name="Publishing theme" value={choices.themeId} options={THEME_CHOICES} busy={busy} onChange={(themeId) => set({ themeId })} />
                </Labelled>
                <Labelled label="Font size (pt)">
                  <input
                    type="number"
                    aria-label="Font size override"
                    placeholder="Theme default"
                    min={8}
                    max={36}
                    className={controlClass}
                    {...whileBusy(busy)}
                    value={choices.fontSize}
                    onChange={(e) => set({ fontSize: e.target.value })}
                  />
                </Labelled>
              </div>
            </Section>

            <Section title="Content">
              <Labelled label="Columns">
                <CheckList
                  items={board.columns.map((c) => ({ key: c.id, label: c.name }))}
                  chosen={choices.columns}
                  busy={busy}
                  onChange={(columns) => set({ columns })}
                />
              </Labelled>
              <Labelled label="Structure" note="Auto-suggested from section depth (Volume, Part, Chapter). You can override any role.">
                <div className="grid grid-cols-[minmax(0,1fr)_10rem] items-center gap-x-3 gap-y-1.5">
                  {board.columns.map((c) => (
                    <label key={c.id} className="contents text-[13px]">
                      <span className="truncate text-ink">{c.name}</span>
                      <Choice
                        name={`Structure role for ${c.name}`}
                        value={choices.roles[c.id] ?? 'none'}
                        options={STRUCTURE_ROLES}
                        busy={busy}
                        onChange={(role) => set({ roles: { ...choices.roles, [c.id]: role } })}
                      />
                    </label>
                  ))}
                </div>
              </Labelled>
              <Labelled
                label="Fields"
                note={`Card body is always included.${catalog.length > 0 ? ' Optionally add other card fields.' : ''}`}
              >
                {catalog.length > 0 && (
                  <div className="flex flex-col gap-1.5">
                    <button
                      type="button"
                      aria-label="Optional fields to include"
                      aria-expanded={fieldsOpen}
                      {...whileBusy(busy)}
                      onClick={() => setFieldsOpen((open) => !open)}
                      className={mergeClassNames(controlClass, 'flex items-center justify-between text-left')}
                    >
                      <span className="truncate">{fieldsSummary(choices.fields, catalog)}</span>
                      <span className="shrink-0 text-ink-muted">Choose…</span>
                    </button>
                    {fieldsOpen && (
                      <div role="group" aria-label="Optional card fields" className="rounded-lg border border-line bg-surface/60 p-2">
                        <CheckList items={catalog} chosen={choices.fields} busy={busy} onChange={(fields) => set({ fields })} />
                      </div>
                    )}
                  </div>
                )}
              </Labelled>
            </Section>

            <Section title="Document options">
              <div className="grid grid-cols-2 gap-3">
                <Labelled label="Empty-body placeholder">
                  <input
                    aria-label="Empty-body placeholder"
                    className={controlClass}
                    {...whileBusy(busy)}
                    value={choices.placeholder}
                    onChange={(e) => set({ placeholder: e.target.value })}
                  />
                </Labelled>
                <Labelled label="Note placement">
                  <Choice name="Note placement" value={choices.notePlacement} options={NOTE_PLACEMENTS} busy={busy} onChange={(notePlacement) => set({ notePlacement })} />
                </Labelled>
              </div>
              {DOCUMENT_FLAGS.map((f) => (
                <Check
                  key={f.key}
                  label={f.label}
                  name={f.name}
                  note={f.note}
                  checked={choices[f.key]}
                  busy={busy}
                  disabled={f.key === 'associatedImagesInToc' && !choices.associatedImages}
                  onChange={(on) => set({ [f.key]: on })}
                />
              ))}
              <Labelled label="Caption TOCs">
                <div className="flex flex-wrap gap-x-5 gap-y-1.5">
                  {(
                    [
                      ['Figures', 'figureToc'],
                      ['Tables', 'tableToc'],
                      ['Images', 'imageToc'],
                    ] as const
                  ).map(([label, key]) => (
                    <Check
                      key={key}
                      label={label}
                      name={`Include ${label.toLowerCase()} list`}
                      checked={choices[key]}
                      busy={busy}
                      onChange={(on) => set({ [key]: on })}
                    />
                  ))}
                </div>
              </Labelled>
            </Section>

          </div>

          <section aria-label="Publish preview" className="flex h-[560px] flex-col border-t border-line bg-canvas lg:h-auto lg:min-h-0 lg:border-l lg:border-t-0">
            <div className="flex flex-wrap items-center gap-2 border-b border-line px-3 py-2">
              <div role="group" aria-label="Preview device" className="flex gap-1">
                {PREVIEW_DEVICES.map((d) => (
                  <Button
                    key={d.key}
                    type="button"
                    size="sm"
                    variant={d.key === device ? 'accent' : 'ghost'}
                    aria-pressed={d.key === device}
                    onClick={() => {
                      setDevice(d.key);
                      setZoomIndex(FIT_ZOOM_INDEX);
                    }}
                  >
                    {d.label}
                  </Button>
                ))}
              </div>
              <div role="group" aria-label="Preview zoom" className="ml-auto flex items-center gap-1">
                <Button type="button" size="icon" variant="ghost" aria-label="Zoom out" disabled={zoomIndex === 0} onClick={() => setZoomIndex((i) => stepZoomIndex(i, -1))}>
                  <ZoomOut />
                </Button>
                <Button type="button" size="sm" variant="ghost" aria-label="Fit preview" className="min-w-12 tabular-nums" onClick={() => setZoomIndex(FIT_ZOOM_INDEX)}>
                  {zoomLabel(zoomIndex)}
                </Button>
                <Button
                  type="button"
                  size="icon"
                  variant="ghost"
                  aria-label="Zoom in"
                  disabled={zoomIndex === ZOOM_STEPS.length - 1}
                  onClick={() => setZoomIndex((i) => stepZoomIndex(i, 1))}
                >
                  <ZoomIn />
                </Button>
              </div>
            </div>
            <div ref={stage} data-publish-stage className="min-h-0 flex-1 overflow-auto p-2">
              <div
                className="mx-auto"
                data-focus-inside={frameFocused || undefined}
                style={{ width: shown.width * scale, height: shown.height * scale }}
              >
                <iframe
                  ref={frame}
                  title="Publish preview"
                  sandbox="allow-same-origin"
                  srcDoc={preview}
                  onLoad={() => {
                    restoreScrolls();
                    requestAnimationFrame(restoreScrolls);
                  }}
                  className="rounded-sm border border-black/20 bg-white shadow-xl"
                  style={{ width: shown.width, height: shown.height, transform: `scale(${scale})`, transformOrigin: 'top left' }}
                />
              </div>
            </div>
          </section>
        </div>

        <footer className="flex items-center gap-3 border-t border-line px-5 py-3">
          <span className="min-w-0 flex-1 truncate text-[12px] text-ink-muted">
            {includedOnBoard} of {board.columns.length} columns · theme {choices.themeId}
          </span>
          <Button type="button" variant="ghost" size="md" onClick={close} {...whileBusy(busy)}>
            {warnings.length > 0 ? 'Done' : 'Cancel'}
          </Button>
          <Button type="button" variant="primary" size="md" onClick={() => void publish()} {...whileBusy(busy)}>
            {busy && <LoaderCircle className="animate-spin" />}
            {busy ? 'Publishing…' : 'Publish'}
          </Button>
        </footer>
      </div>
    </div>
  );
}
