import type { LucideIcon } from 'lucide-react';
import { mergeClassNames } from '../../kit/classNames';
import { roving } from '../../kit/roving';

export interface RadioOption<V extends string> {
  value: V;
  label: string;
  icon?: LucideIcon;
}

export function OptionRadioGroup<V extends string>({
  label,
  value,
  onChange,
  options,
  className,
}: {
  label: string;
  value: V | undefined;
  onChange: (value: V) => void;
  options: readonly RadioOption<V>[];
  className?: string;
}) {
  const radios = roving('radiogroup', options.findIndex((o) => o.value === value));
  return (
    <div {...radios.group} aria-label={label} className={mergeClassNames('flex flex-wrap gap-2', className)}>
      {options.map(({ value: option, label: text, icon: Icon }, at) => {
        const checked = option === value;
        return (
          <button
            key={option}
            type="button"
            {...radios.item(at)}
            aria-label={text}
            onClick={() => onChange(option)}
            className={mergeClassNames(
              'flex min-h-[2.5rem] items-center gap-2 rounded-lg border px-3 text-sm',
              checked ? 'border-accent bg-accent/15 text-ink ring-1 ring-accent' : 'border-line bg-panel text-ink-muted hover:bg-hover hover:text-ink',
            )}
          >
            {Icon && <Icon aria-hidden className="size-4" />}
            {text}
          </button>
        );
      })}
    </div>
  );
}
