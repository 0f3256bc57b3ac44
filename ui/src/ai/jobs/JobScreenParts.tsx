// The pieces the story job screens are built of, so that they read alike: the heading block,
// a labelled choice list, the row of actions and a quiet note.
import type { ReactNode } from 'react';

export function JobHeading({ kicker, title, children }: { kicker?: string; title: string; children?: ReactNode }) {
  return (
    <header className="space-y-1">
      {kicker && <p className="text-[10px] font-semibold uppercase tracking-wider text-ink-faint">{kicker}</p>}
      <h2 className={kicker ? 'text-[15px] font-semibold text-ink' : 'text-[13px] font-semibold text-ink'}>{title}</h2>
      {children && <p className="text-[12px] leading-relaxed text-ink-muted">{children}</p>}
    </header>
  );
}

export interface ChoiceListProps {
  label: string;
  value: string;
  options: readonly { value: string; label: string }[];
  onChange: (value: string) => void;
  disabled?: boolean;
}

export function ChoiceList({ label, value, options, onChange, disabled }: ChoiceListProps) {
  return (
    <label className="flex flex-col gap-1 text-[12px] font-medium text-ink">
      {label}
      <select
        aria-label={label}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        className="h-8 rounded-lg border border-line bg-surface px-2 text-[13px] font-normal text-ink outline-none focus:border-accent disabled:opacity-50"
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export const JobActions = ({ children }: { children: ReactNode }) => <div className="flex flex-wrap items-center gap-1.5">{children}</div>;

export const JobNote = ({ children }: { children: ReactNode }) => <p className="text-[11px] leading-relaxed text-ink-faint">{children}</p>;

/** The column a job screen lays its parts out in. */
export const JobScreenColumn = ({ label, children }: { label: string; children: ReactNode }) => (
  <section aria-label={label} className="flex flex-col gap-3 px-3 py-3">
    {children}
  </section>
);
