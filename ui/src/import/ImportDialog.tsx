// The import dialog: the author picks a kind of source and the file or folder, reviews the
// preview the native side reads from it and, for a new project, names the project and picks
// the folder to make it in. The dialog only collects and previews; its host carries out the
// import through `onApply` and the dialog closes once that has succeeded.
import { whileBusy } from '../kit/busyControl';
import { Columns3, FileText, LoaderCircle, type LucideIcon, SquareKanban } from 'lucide-react';
import { type ReactNode, useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { ModalDialog } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { messageOf } from '../native/errors';
import { DialogHeader } from '../kit/Dialog';
import { FolderField } from '../kit/FolderField';
import {
  COLLAPSED_WARNINGS,
  type DocxSplitOption,
  type ImportMode,
  type ImportPlan,
  type ImportSourceKind,
  SPLIT_OPTIONS,
  importHint,
  planSummary,
  proposedProjectName,
  readyText,
  skippedHeading,
  sourceKinds,
  warningsHeading,
} from './importRules';

export interface ImportDialogProps {
  backend: Pick<Backend, 'previewImport' | 'chooseImportSource' | 'chooseFolder' | 'suggestedNewProjectParent'>;
  mode: ImportMode;
  /** Carries out the import (plan, destination folder, trimmed project name); rejects with the message to show. */
  onApply: (plan: ImportPlan, destination: string, name: string) => Promise<unknown>;
  onClose: () => void;
}

const TEXTS: Record<ImportMode, { title: string; description: string }> = {
  'new-project': {
    title: 'Import New Project',
    description: 'Bring an existing manuscript or writing project into a new Norvi project.',
  },
  file: { title: 'Import File', description: 'Add writing from another file or app to the project you have open.' },
};

const controlClass =
  'h-9 w-full rounded-md border border-line bg-surface px-2.5 text-sm text-ink outline-none focus:border-accent disabled:opacity-50 aria-disabled:opacity-50';
const fieldLabelClass = 'text-[12px] font-medium uppercase tracking-wide text-ink-muted';

function Step({ number, title, children }: { number: string; title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex gap-3">
      <span
        aria-hidden
        className="flex size-6 shrink-0 items-center justify-center rounded-full bg-accent/15 text-[12px] font-semibold text-accent"
      >
        {number}
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-3">
        <h3 className="pt-0.5 text-sm font-semibold text-ink">{title}</h3>
        {children}
      </div>
    </section>
  );
}

function OutlineLabel({ icon: Icon, className, children }: { icon: LucideIcon; className: string; children: ReactNode }) {
  return (
    <span className={mergeClassNames('flex items-center gap-1.5', className)}>
      <Icon aria-hidden className="size-3.5 shrink-0 text-ink-faint" />
      <span className="truncate">{children}</span>
    </span>
  );
}

function PlanOutline({ plan }: { plan: ImportPlan }) {
  return (
    <ul aria-label="Import preview" className="max-h-64 overflow-y-auto rounded-lg border border-line bg-surface/60 px-3 py-2 text-[13px]">
      {plan.boards.map((board, b) => (
        <li key={b} className="py-0.5">
          <OutlineLabel icon={SquareKanban} className="font-medium text-ink">
            {board.name}
          </OutlineLabel>
          <ul className="pl-5">
            {board.columns.map((column, c) => (
              <li key={c} className="pt-1">
                <OutlineLabel icon={Columns3} className="text-ink-muted">
                  {column.name}
                </OutlineLabel>
                <ul className="pl-5">
                  {column.cards.map((card, i) => (
                    <li key={i} className="py-px">
                      <OutlineLabel icon={FileText} className="text-ink">
                        {card.title}
                      </OutlineLabel>
                    </li>
                  ))}
                </ul>
              </li>
            ))}
          </ul>
        </li>
      ))}
    </ul>
  );
}

function Warnings({ warnings, all, onToggle }: { warnings: string[]; all: boolean; onToggle: () => void }) {
  const long = warnings.length > COLLAPSED_WARNINGS;
  return (
    <div className="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2">
      <div className="flex items-center gap-2">
        <h4 className="flex-1 text-[13px] font-semibold text-ink">{warningsHeading(warnings.length)}</h4>
        {long && (
          <Button type="button" size="sm" variant="ghost" aria-expanded={all} onClick={onToggle}>
            {all ? 'Show less' : 'Show all'}
          </Button>
        )}
      </div>
      <ul
        aria-label="Warnings"
        className={mergeClassNames('mt-1 list-disc pl-5 text-[12px] leading-5 text-ink-muted', long && !all && 'max-h-40 overflow-y-auto')}
      >
        {warnings.map((warning, i) => (
          <li key={i}>{warning}</li>
        ))}
      </ul>
    </div>
  );
}

export function ImportDialog({ backend, mode, onApply, onClose }: ImportDialogProps) {
  const [kind, setKind] = useState<ImportSourceKind>('docx');
  const [split, setSplit] = useState<DocxSplitOption>('heading1');
  const [path, setPath] = useState('');
  const [plan, setPlan] = useState<ImportPlan | null>(null);
  const [destination, setDestination] = useState('');
  const [name, setName] = useState('');
  const nameEdited = useRef(false);
  const [busy, setBusy] = useState<'previewing' | 'importing' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [allWarnings, setAllWarnings] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A new project starts in the folder the application suggests, when it has one.
  useEffect(() => {
    if (mode !== 'new-project') return;
    backend.suggestedNewProjectParent().then(
      (parent: string | null) => {
        if (mounted.current && parent) setDestination((held) => held || parent);
      },
      () => {},
    );
  }, [backend, mode]);

  const kinds = sourceKinds(mode);
  const chosenKind = kinds.find((k) => k.kind === kind)!;
  const texts = TEXTS[mode];
  const importing = busy === 'importing';

  /** Reads the source into a plan; after a new choice, a Word document's suggested split is adopted. */
  const preview = async (source: string, sourceKind: ImportSourceKind, option: DocxSplitOption, adoptSuggestion: boolean) => {
    setBusy('previewing');
    setError(null);
    try {
      // The plan is answered as the JSON text the importer writes; its shape is the importer's.
      let answer = (await backend.previewImport(source, sourceKind, option)) as ImportPlan;
      const suggested = answer.suggestedDocxSplit;
      if (adoptSuggestion && sourceKind === 'docx' && suggested && suggested !== option) {
        if (mounted.current) setSplit(suggested);
        answer = (await backend.previewImport(source, sourceKind, suggested)) as ImportPlan;
      }
      if (!mounted.current) return null;
      setPlan(answer);
      setAllWarnings(false);
      return answer;
    } catch (failure) {
      if (!mounted.current) return null;
      setPlan(null);
      setError(messageOf(failure));
      return null;
    } finally {
      if (mounted.current) setBusy(null);
    }
  };

  const chooseSource = async (folder: boolean) => {
    let chosen: string | null;
    try {
      chosen = folder ? await backend.chooseFolder() : await backend.chooseImportSource(kind, mode);
    } catch (failure) {
      setError(messageOf(failure));
      return;
    }
    if (!chosen || !mounted.current) return;
    setPath(chosen);
    const answer = await preview(chosen, kind, split, true);
    if (mounted.current && !nameEdited.current) setName(proposedProjectName(answer, chosen));
  };

  const chooseDestination = async () => {
    try {
      const folder = await backend.chooseFolder();
      if (folder && mounted.current) setDestination(folder);
    } catch (failure) {
      setError(messageOf(failure));
    }
  };

  const hint = importHint(mode, plan, destination, name);
  const canImport = busy === null && plan !== null && hint === null;

  const runImport = async () => {
    if (!canImport || !plan) return;
    setBusy('importing');
    setError(null);
    try {
      await onApply(plan, destination, name.trim());
    } catch (failure) {
      if (mounted.current) {
        setError(messageOf(failure));
        setBusy(null);
      }
      return;
    }
    onClose();
  };

  const warnings = plan?.warnings ?? [];
  const skipped = plan?.skipped ?? [];

  return (
    <ModalDialog
      label={texts.title}
      level={40}
      as="form"
      className="flex h-[min(700px,88vh)] w-[min(640px,94vw)] flex-col overflow-hidden"
      onSubmit={() => void runImport()}
    >
      <DialogHeader title={texts.title} description={texts.description} closeBusy={importing} onClose={onClose} className="border-b border-line pb-3" />

      <div className="flex min-h-0 flex-1 flex-col gap-5 overflow-y-auto px-5 py-4">
        <Step number="1" title="Choose a source">
          <div className={mergeClassNames('grid gap-3', kind === 'docx' && 'sm:grid-cols-[minmax(0,1fr)_10rem]')}>
            <label className="flex flex-col gap-1">
              <span className={fieldLabelClass}>Source type</span>
              <select
                aria-label="Source type"
                className={controlClass}
                value={kind}
                onChange={(e) => {
                  setKind(e.target.value as ImportSourceKind);
                  setPath('');
                  setPlan(null);
                  setError(null);
                }}
                {...whileBusy(busy !== null)}
              >
                {kinds.map((k) => (
                  <option key={k.kind} value={k.kind}>
                    {k.label}
                  </option>
                ))}
              </select>
            </label>
            {kind === 'docx' && (
              <label className="flex flex-col gap-1">
                <span className={fieldLabelClass}>Split document</span>
                <select
                  aria-label="Split document"
                  className={controlClass}
                  value={split}
                  onChange={(e) => {
                    const option = e.target.value as DocxSplitOption;
                    setSplit(option);
                    if (path) void preview(path, kind, option, false);
                  }}
                  {...whileBusy(busy !== null)}
                >
                  {SPLIT_OPTIONS.map((o) => (
                    <option key={o.value} value={o.value}>
                      {o.label}
                    </option>
                  ))}
                </select>
              </label>
            )}
          </div>
          <p className="text-[12px] text-ink-muted">
            {chosenKind.description}
            {kind === 'docx' && ' Norvi suggests a split from the document outline. You can change it here.'}
          </p>
          <div className="flex flex-wrap items-center gap-2">
            <Button autoFocus type="button" variant="outline" size="md" onClick={() => void chooseSource(false)} {...whileBusy(busy !== null)}>
              Choose source
            </Button>
            {kind === 'html' && (
              <Button type="button" variant="ghost" size="md" onClick={() => void chooseSource(true)} {...whileBusy(busy !== null)}>
                Choose HTML folder instead
              </Button>
            )}
          </div>
          <p
            data-import-source
            title={path || undefined}
            className={mergeClassNames('flex min-w-0 items-center gap-1.5 text-[13px]', path && busy !== 'previewing' ? 'text-ink' : 'text-ink-faint')}
          >
            {busy === 'previewing' && <LoaderCircle aria-hidden className="size-3.5 shrink-0 animate-spin" />}
            <span className="truncate">{busy === 'previewing' ? 'Building preview…' : path || 'No source selected'}</span>
          </p>
        </Step>

        {error && (
          <p role="alert" className="rounded-md border border-red-800/60 bg-red-950/60 px-3 py-2 text-[12px] text-red-300">
            {error}
          </p>
        )}

        {plan && (
          <Step number="2" title="Review the import">
            <p data-import-summary className="text-[13px] text-ink-muted">
              {planSummary(plan)}
            </p>
            <PlanOutline plan={plan} />
            {warnings.length > 0 && <Warnings warnings={warnings} all={allWarnings} onToggle={() => setAllWarnings((all) => !all)} />}
            {skipped.length > 0 && (
              <div className="rounded-lg border border-line bg-surface/60 px-3 py-2">
                <h4 className="text-[13px] font-semibold text-ink">{skippedHeading(skipped.length)}</h4>
                <ul aria-label="Skipped items" className="mt-1 max-h-40 overflow-y-auto text-[12px] leading-5 text-ink-muted">
                  {skipped.map((item, i) => (
                    <li key={i} className="break-words">
                      {item.path}: {item.reason}
                    </li>
                  ))}
                </ul>
              </div>
            )}
          </Step>
        )}

        {plan && mode === 'new-project' && (
          <Step number="3" title="Save the project">
            <label className="flex flex-col gap-1">
              <span className={fieldLabelClass}>Project name</span>
              <input
                aria-label="Project name"
                value={name}
                placeholder="Untitled project"
                onChange={(e) => {
                  nameEdited.current = true;
                  setName(e.target.value);
                }}
                className={mergeClassNames(controlClass, 'placeholder:text-ink-faint')}
                {...whileBusy(importing)}
              />
            </label>
            <FolderField folder={destination} placeholder="No destination selected" className="text-sm">
              <Button type="button" variant="outline" size="md" onClick={() => void chooseDestination()} {...whileBusy(importing)}>
                Choose destination folder
              </Button>
            </FolderField>
          </Step>
        )}
      </div>

      <footer className="flex items-center gap-3 border-t border-line px-5 py-3">
        <span data-import-hint className="min-w-0 flex-1 truncate text-[12px] text-ink-muted">
          {hint ?? (plan && readyText(plan))}
        </span>
        <Button type="button" variant="ghost" size="md" onClick={onClose} {...whileBusy(importing)}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" size="md" disabled={plan === null || hint !== null} {...whileBusy(busy !== null)}>
          {importing && <LoaderCircle className="animate-spin" />}
          {importing ? 'Importing…' : 'Import'}
        </Button>
      </footer>
    </ModalDialog>
  );
}
