import { Settings, X } from 'lucide-react';
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { Button } from './Button';
import { mergeClassNames } from './classNames';
import { useModalDialog } from './modalFocus';
import { roving } from './roving';
import { SideTab } from './SideTab';

export interface SettingsSection {
  id: string;
  label: string;
  keywords: readonly string[];
}

export function filterSettingsSections<S extends SettingsSection>(sections: readonly S[], search: string): S[] {
  const needle = search.trim().toLocaleLowerCase();
  if (!needle) return [...sections];
  return sections.filter(
    (s) =>
      s.label.toLocaleLowerCase().includes(needle) || s.keywords.some((k) => k.toLocaleLowerCase().includes(needle)),
  );
}

export interface SectionedSettingsDialogProps {
  title: string;
  ariaLabel: string;
  role?: 'dialog' | 'region';
  sections: readonly SettingsSection[];
  section: string;
  onSectionChange: (id: string) => void;
  search: string;
  onSearchChange: (text: string) => void;
  onClose: () => void;
  headerActions?: ReactNode;
  footer?: ReactNode;
  children?: ReactNode;
  className?: string;
}

export function SectionedSettingsDialog(props: SectionedSettingsDialogProps) {
  const { role = 'dialog', sections, section, onSectionChange, search } = props;
  const shown = filterSettingsSections(sections, search);
  const firstShown = shown[0]?.id;
  const keepsSection = shown.some((s) => s.id === section);
  const tabs = roving('tablist', shown.findIndex((s) => s.id === section), { orientation: 'vertical' });
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box, role === 'dialog');
  useEffect(() => {
    if (firstShown !== undefined && !keepsSection) onSectionChange(firstShown);
  }, [firstShown, keepsSection, onSectionChange]);

  return (
    <div
      ref={box}
      role={role}
      aria-modal={role === 'dialog' ? true : undefined}
      aria-label={props.ariaLabel}
      className={mergeClassNames(
        'flex h-[min(680px,90vh)] w-[min(780px,94vw)] overflow-hidden rounded-xl border border-line bg-raised shadow-2xl',
        props.className,
      )}
    >
      <nav aria-label="Settings sections" className="flex w-48 shrink-0 flex-col gap-1 border-r border-line bg-panel p-3">
        <label className="flex flex-col gap-1 text-[12px] text-ink-muted">
          Search
          <input
            aria-label="Search settings"
            placeholder="Filter…"
            value={search}
            onChange={(e) => props.onSearchChange(e.target.value)}
            className="h-8 rounded-md border border-line bg-surface px-2 text-sm text-ink placeholder:text-ink-faint"
          />
        </label>
        <div {...tabs.group} className="mt-2 flex flex-col gap-0.5">
          {shown.map((s, at) => (
            <SideTab key={s.id} item={tabs.item(at)} onSelect={() => onSectionChange(s.id)}>
              {s.label}
            </SideTab>
          ))}
        </div>
        {shown.length === 0 && <p className="px-1 text-[12px] text-ink-faint">No matching settings</p>}
      </nav>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center gap-2 border-b border-line px-4 py-3">
          <Settings aria-hidden className="size-4 text-ink-muted" />
          <h2 className="text-base font-semibold text-ink">{props.title}</h2>
          <div className="ml-auto flex items-center gap-2">
            {props.headerActions}
            <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={props.onClose}>
              <X />
            </Button>
          </div>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{props.children}</div>
        {props.footer && <footer className="flex justify-end gap-2 border-t border-line px-4 py-3">{props.footer}</footer>}
      </div>
    </div>
  );
}

export interface SettingsDialogOverlayProps {
  title: string;
  sections: readonly SettingsSection[];
  section: string;
  onSectionChange: (id: string) => void;
  onClose: () => void;
  /** With it the footer offers "Cancel" and "Save". */
  onSave?: () => void;
  saveDisabled?: boolean;
  headerActions?: ReactNode;
  level?: 40 | 50;
  children?: ReactNode;
}

/** A sectioned settings dialog, named by its title, over a dimmed backdrop, with its own search. */
export function SettingsDialogOverlay(props: SettingsDialogOverlayProps) {
  const [search, setSearch] = useState('');
  const layer = props.level === 40 ? 'z-40' : 'z-50';
  return (
    <div className={mergeClassNames('fixed inset-0 flex items-center justify-center bg-black/50 p-6', layer)}>
      <SectionedSettingsDialog
        title={props.title}
        ariaLabel={props.title}
        sections={props.sections}
        section={props.section}
        onSectionChange={props.onSectionChange}
        search={search}
        onSearchChange={setSearch}
        onClose={props.onClose}
        headerActions={props.headerActions}
        footer={
          props.onSave && (
            <>
              <Button type="button" variant="ghost" size="md" onClick={props.onClose}>
                Cancel
              </Button>
              <Button type="button" variant="primary" size="md" disabled={props.saveDisabled} onClick={props.onSave}>
                Save
              </Button>
            </>
          )
        }
      >
        {props.children}
      </SectionedSettingsDialog>
    </div>
  );
}

/** The list with the key added (once) or removed. */
export const toggled = (list: readonly string[], key: string, on: boolean) => (on ? (list.includes(key) ? [...list] : [...list, key]) : list.filter((k) => k !== key));

export function Check({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="flex items-center gap-2 text-sm text-ink">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} className="size-4 accent-[var(--color-accent)]" />
      {label}
    </label>
  );
}

export function Group({ title, note, children }: { title: string; note?: ReactNode; children: ReactNode }) {
  return (
    <fieldset className="flex flex-col gap-2 pb-5">
      <legend className="pb-1 text-sm font-semibold text-ink">{title}</legend>
      {note && <p className="-mt-1 text-[13px] text-ink-muted">{note}</p>}
      {children}
    </fieldset>
  );
}
