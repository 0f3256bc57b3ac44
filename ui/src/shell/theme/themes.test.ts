import { afterEach, describe, expect, it, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { applyColorTheme, colorThemes, paletteTokens, resolveAppearance, resolveColorThemeId, themeTokenPropertyName } from './themes';

afterEach(() => vi.unstubAllGlobals());

describe('resolveColorThemeId', () => {
  it.each([
    [undefined, undefined, 'norvi'],
    [null, 'frost', 'frost'],
    ['lagoon', 'frost', 'lagoon'],
    ['no-such-theme', 'frost', 'norvi'],
    ['', 'frost', 'norvi'],
    [undefined, 'no-such-theme', 'norvi'],
  ])('project %j, application %j -> %s', (project, app, expected) => {
    expect(resolveColorThemeId(project, app)).toBe(expected);
  });
});

describe('resolveAppearance', () => {
  it.each([
    ['light', true, 'light'],
    ['dark', true, 'dark'],
    ['system', true, 'light'],
    ['system', false, 'dark'],
  ])('%s with the light query matching: %s', (mode, matches, expected) => {
    vi.stubGlobal('matchMedia', () => ({ matches }));
    expect(resolveAppearance(mode)).toBe(expected);
  });

  it('"system" without media queries resolves to dark', () => {
    vi.stubGlobal('matchMedia', undefined);
    expect(resolveAppearance('system')).toBe('dark');
  });
});

describe('applyColorTheme', () => {
  it.each([
    ['graphite', 'dark', '--color-chart-4', '#fafafa'],
    ['graphite', 'dark', '--board-canvas', '#121214'],
    ['frost', 'light', '--nav-gradient', 'linear-gradient(180deg, #bae6fd 0%, #e0f2fe 60%, #cffafe 100%)'],
    ['norvi', 'light', '--chrome-gradient', 'linear-gradient(#fffdf9, #fffdf9)'],
    ['norvi', 'dark', '--color-ink-muted', '#a8b0be'],
    ['unknown', 'light', '--color-accent', '#8a454c'],
  ] as const)('%s in %s mode sets %s', (id, mode, property, value) => {
    const root = document.createElement('div');
    applyColorTheme(id, mode, root);
    expect(root.style.getPropertyValue(property)).toBe(value);
    expect(root.getAttribute('data-color-theme')).toBe(id);
  });

  it('every theme gives its accent as the first chart colour in both modes', () => {
    expect(colorThemes).toHaveLength(13);
    for (const theme of colorThemes) for (const p of [theme.light, theme.dark]) expect(p.chart1).toBe(p.accent);
  });

  it('the style sheet declares the default theme as its dark and light defaults', () => {
    const css = readFileSync(join(process.cwd(), 'src/styles/app.css'), 'utf8');
    const [root, light] = [css.slice(css.indexOf(':root {')), css.slice(css.indexOf('html[data-theme=light] {'))].map((block) =>
      block.slice(0, block.indexOf('}')),
    );
    for (const token of paletteTokens) {
      expect(root).toContain(`${themeTokenPropertyName(token)}: ${colorThemes[0].dark[token]};`);
      expect(light).toContain(`${themeTokenPropertyName(token)}: ${colorThemes[0].light[token]};`);
    }
  });
});
