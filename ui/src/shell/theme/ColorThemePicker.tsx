import { colorThemes, type Mode, themeSwatchStyle, themeSwatchStyleById } from './themes';
import { mergeClassNames } from '../../kit/classNames';

export function ColorThemePicker({
  value,
  onChange,
  mode,
  includeAppDefault = false,
  appDefaultThemeId,
  className,
}: {
  value: string | null;
  onChange: (id: string | null) => void;
  mode: Mode;
  includeAppDefault?: boolean;
  appDefaultThemeId?: string;
  className?: string;
}) {
  const button = (pressed: boolean) =>
    mergeClassNames(
      'flex items-center gap-3 rounded-lg border px-3 py-2 text-left text-sm',
      pressed ? 'border-accent bg-accent/15 ring-1 ring-accent' : 'border-line bg-panel hover:bg-hover',
    );
  const swatch = 'size-8 shrink-0 rounded-full border border-line';
  const defaultSwatch = appDefaultThemeId ? themeSwatchStyleById(appDefaultThemeId, mode) : undefined;
  return (
    <div role="group" aria-label="Color theme" className={mergeClassNames('grid grid-cols-1 gap-2 sm:grid-cols-2', className)}>
      {includeAppDefault && (
        <button type="button" aria-pressed={value === null} aria-label="Use Application Settings default" className={button(value === null)} onClick={() => onChange(null)}>
          <span aria-hidden className={swatch} style={defaultSwatch} />
          <span className="font-medium">Use Application Settings default</span>
        </button>
      )}
      {colorThemes.map((theme) => (
        <button key={theme.id} type="button" aria-pressed={value === theme.id} aria-label={theme.name} className={button(value === theme.id)} onClick={() => onChange(theme.id)}>
          <span aria-hidden className={swatch} style={themeSwatchStyle(theme, mode)} />
          <span className="font-medium">{theme.name}</span>
        </button>
      ))}
    </div>
  );
}
