// The named colour themes: per mode a palette of sixteen tokens and four chrome images, and
// their application to the document element.
import type { AppearanceMode } from '../../native/preferences';

export type Mode = 'light' | 'dark';

export const paletteTokens = [
  'surface',
  'panel',
  'raised',
  'hover',
  'line',
  'ink',
  'inkMuted',
  'inkFaint',
  'accent',
  'canvas',
  'chart1',
  'chart2',
  'chart3',
  'chart4',
  'chart5',
  'chart6',
] as const;
export type PaletteToken = (typeof paletteTokens)[number];
export type ThemePalette = Record<PaletteToken, string>;

export interface ThemeChrome {
  chrome: string;
  nav: string;
  destination: string;
  cardFace: string;
}

export interface ColorTheme {
  id: string;
  name: string;
  light: ThemePalette;
  dark: ThemePalette;
  chromeLight: ThemeChrome;
  chromeDark: ThemeChrome;
}

export const defaultColorThemeId = 'norvi';

const flat = (colour: string) => `linear-gradient(${colour}, ${colour})`;

const norvi: ColorTheme = {
  id: 'norvi',
  name: 'Norvi',
  light: {
    surface: '#f4f2ee', panel: '#fffdf9', raised: '#fffdf9', hover: '#e9e5de', line: '#d5cfc5', ink: '#1a2230',
    inkMuted: '#5a6474', inkFaint: '#7a8494', accent: '#8a454c', canvas: '#e9e5de', chart1: '#8a454c',
    chart2: '#3d5a82', chart3: '#5578a3', chart4: '#a35a60', chart5: '#2f4566', chart6: '#b45309',
  },
  dark: {
    surface: '#12161e', panel: '#1a2130', raised: '#242c3b', hover: '#2c3548', line: '#2f3849', ink: '#ebe6df',
    inkMuted: '#a8b0be', inkFaint: '#7a8494', accent: '#c9848a', canvas: '#151b26', chart1: '#c9848a',
    chart2: '#8fa9c7', chart3: '#7392b5', chart4: '#b56d74', chart5: '#b4c4d9', chart6: '#f59e0b',
  },
  chromeLight: { chrome: flat('#fffdf9'), nav: flat('#f4f2ee'), destination: flat('#f4f2ee'), cardFace: flat('#fffdf9') },
  chromeDark: { chrome: flat('#1a2130'), nav: flat('#12161e'), destination: flat('#12161e'), cardFace: flat('#242c3b') },
};

const lightBase = {
  surface: '#f4f4f5', panel: '#ffffff', raised: '#ffffff', hover: '#ececef', line: '#d8d8de', ink: '#18181b',
  inkMuted: '#52525b', inkFaint: '#71717a',
};
const darkBase = {
  surface: '#17171a', panel: '#1c1c20', raised: '#232329', hover: '#2a2a31', line: '#2c2c34', ink: '#e7e7ec',
  inkMuted: '#90909d', inkFaint: '#6a6a76',
};

// One gradient cell: first colour, second colour with its position, third colour.
type Stops = [string, string, number, string];
const angles: Record<keyof ThemeChrome, number> = { chrome: 105, nav: 180, destination: 165, cardFace: 145 };
const gradient = (angle: number, [a, b, at, c]: Stops) => `linear-gradient(${angle}deg, ${a} 0%, ${b} ${at}%, ${c} 100%)`;
const chromeOf = (cells: Record<keyof ThemeChrome, Stops>): ThemeChrome => ({
  chrome: gradient(angles.chrome, cells.chrome),
  nav: gradient(angles.nav, cells.nav),
  destination: gradient(angles.destination, cells.destination),
  cardFace: gradient(angles.cardFace, cells.cardFace),
});

interface ModeRow {
  accent: string;
  canvas: string;
  charts: [string, string, string, string, string];
  chrome: Record<keyof ThemeChrome, Stops>;
}

function palette(base: typeof lightBase, row: ModeRow): ThemePalette {
  const [chart2, chart3, chart4, chart5, chart6] = row.charts;
  return { ...base, accent: row.accent, canvas: row.canvas, chart1: row.accent, chart2, chart3, chart4, chart5, chart6 };
}

const theme = (id: string, name: string, light: ModeRow, dark: ModeRow): ColorTheme => ({
  id,
  name,
  light: palette(lightBase, light),
  dark: palette(darkBase, dark),
  chromeLight: chromeOf(light.chrome),
  chromeDark: chromeOf(dark.chrome),
});

const row = (
  accent: string,
  canvas: string,
  charts: ModeRow['charts'],
  chrome: Stops,
  nav: Stops,
  destination: Stops,
  cardFace: Stops,
): ModeRow => ({ accent, canvas, charts, chrome: { chrome, nav, destination, cardFace } });

export const colorThemes: readonly ColorTheme[] = [
  norvi,
  theme(
    'aubergine', 'Aubergine',
    row('#7c3aed', '#e9d5ff', ['#db2777', '#0891b2', '#ca8a04', '#16a34a', '#dc2626'],
      ['#f3e8ff', '#ede9fe', 45, '#e0f2fe'], ['#ede9fe', '#e9d5ff', 55, '#dbeafe'], ['#faf5ff', '#f4f4f5', 50, '#eff6ff'], ['#f5f3ff', '#fafafa', 60, '#f0f9ff']),
    row('#c084fc', '#1a121c', ['#f472b6', '#22d3ee', '#facc15', '#4ade80', '#f87171'],
      ['#5b1a55', '#3d1450', 42, '#1a2850'], ['#4e1848', '#2e1438', 50, '#152838'], ['#2a1528', '#1a1520', 45, '#121820'], ['#3a2438', '#2a2230', 55, '#222830']),
  ),
  theme(
    'frost', 'Frost',
    row('#0284c7', '#e0f2fe', ['#6366f1', '#14b8a6', '#f59e0b', '#ec4899', '#dc2626'],
      ['#e0f2fe', '#dbeafe', 50, '#ccfbf1'], ['#bae6fd', '#e0f2fe', 60, '#cffafe'], ['#f0f9ff', '#f8fafc', 50, '#f0fdfa'], ['#e0f2fe', '#f8fafc', 60, '#ecfeff']),
    row('#38bdf8', '#0f1720', ['#818cf8', '#2dd4bf', '#fbbf24', '#f472b6', '#f87171'],
      ['#0c4a6e', '#1e3a5f', 40, '#164e63'], ['#0e4d6e', '#123a55', 50, '#0f3d48'], ['#0f2230', '#121820', 50, '#0f1c22'], ['#1a3344', '#1c2834', 55, '#1a3038']),
  ),
  theme(
    'monument', 'Monument',
    row('#0d9488', '#ccfbf1', ['#ea580c', '#2563eb', '#9333ea', '#059669', '#e11d48'],
      ['#ccfbf1', '#99f6e4', 45, '#dbeafe'], ['#99f6e4', '#ccfbf1', 55, '#e0f2fe'], ['#f0fdfa', '#f8fafc', 50, '#eff6ff'], ['#ccfbf1', '#f8fafc', 60, '#e0f2fe']),
    row('#2dd4bf', '#101816', ['#fb923c', '#60a5fa', '#c084fc', '#34d399', '#fb7185'],
      ['#134e4a', '#115e59', 40, '#1e3a5f'], ['#0f766e', '#134e4a', 55, '#164e63'], ['#12201e', '#141a18', 50, '#121820'], ['#1a3330', '#1c2826', 55, '#1a3038']),
  ),
  theme(
    'choco-mint', 'Choco Mint',
    row('#059669', '#d1fae5', ['#92400e', '#0284c7', '#c026d3', '#ca8a04', '#dc2626'],
      ['#ffedd5', '#d1fae5', 50, '#a7f3d0'], ['#fed7aa', '#d1fae5', 55, '#a7f3d0'], ['#fffbeb', '#f0fdf4', 50, '#ecfdf5'], ['#ffedd5', '#ecfdf5', 60, '#d1fae5']),
    row('#34d399', '#141812', ['#d97706', '#38bdf8', '#e879f9', '#facc15', '#f87171'],
      ['#3f2a1a', '#14532d', 45, '#1a3a2a'], ['#3f2914', '#14532d', 50, '#0f3d2e'], ['#1c1812', '#141816', 50, '#121a16'], ['#2a2418', '#1e2a22', 55, '#1a2820']),
  ),
  theme(
    'ochin', 'Ochin',
    row('#475569', '#f1f5f9', ['#0ea5e9', '#8b5cf6', '#f97316', '#10b981', '#e11d48'],
      ['#e2e8f0', '#f1f5f9', 45, '#e0e7ff'], ['#cbd5e1', '#f1f5f9', 55, '#e0e7ff'], ['#f8fafc', '#f4f4f5', 50, '#eef2ff'], ['#e2e8f0', '#fafafa', 60, '#eef2ff']),
    row('#94a3b8', '#12141a', ['#38bdf8', '#a78bfa', '#fb923c', '#4ade80', '#fb7185'],
      ['#1e293b', '#334155', 40, '#0f172a'], ['#1e293b', '#0f172a', 55, '#1e1b4b'], ['#151820', '#12141a', 50, '#14121c'], ['#243044', '#1e2430', 55, '#222038']),
  ),
  theme(
    'work-hard', 'Work Hard',
    row('#ea580c', '#ffedd5', ['#78716c', '#2563eb', '#16a34a', '#db2777', '#7c3aed'],
      ['#ffedd5', '#fed7aa', 45, '#e7e5e4'], ['#fdba74', '#ffedd5', 55, '#e7e5e4'], ['#fff7ed', '#fafaf9', 50, '#f5f5f4'], ['#ffedd5', '#fafaf9', 60, '#e7e5e4']),
    row('#fb923c', '#181412', ['#a8a29e', '#60a5fa', '#4ade80', '#f472b6', '#c084fc'],
      ['#7c2d12', '#431407', 40, '#1c1917'], ['#9a3412', '#44403c', 50, '#292524'], ['#1c1410', '#181412', 50, '#161412'], ['#3a2820', '#2a2420', 55, '#282420']),
  ),
  theme(
    'clear-day', 'Clear Day',
    row('#2563eb', '#dbeafe', ['#0891b2', '#7c3aed', '#ea580c', '#059669', '#e11d48'],
      ['#dbeafe', '#bfdbfe', 45, '#a5f3fc'], ['#93c5fd', '#dbeafe', 55, '#cffafe'], ['#eff6ff', '#f8fafc', 50, '#ecfeff'], ['#dbeafe', '#f8fafc', 60, '#ecfeff']),
    row('#60a5fa', '#10141e', ['#22d3ee', '#a78bfa', '#fb923c', '#34d399', '#fb7185'],
      ['#1e3a8a', '#1d4ed8', 40, '#0e7490'], ['#1e40af', '#1e3a8a', 50, '#155e75'], ['#12182a', '#10141e', 50, '#101820'], ['#1e2a48', '#1c2438', 55, '#1a2838']),
  ),
  theme(
    'blue-amber', 'Blue Amber',
    row('#d97706', '#fef3c7', ['#0284c7', '#7c3aed', '#dc2626', '#059669', '#db2777'],
      ['#7dd3fc', '#bae6fd', 50, '#fef3c7'], ['#bae6fd', '#e0f2fe', 55, '#fef3c7'], ['#eff6ff', '#e0f2fe', 50, '#fffbeb'], ['#dbeafe', '#bfdbfe', 55, '#fef3c7']),
    row('#fbbf24', '#181410', ['#38bdf8', '#c084fc', '#f87171', '#4ade80', '#f472b6'],
      ['#0c4a6e', '#1e3a5f', 50, '#78350f'], ['#164e63', '#1e3a5f', 55, '#92400e'], ['#101820', '#141820', 50, '#1c1610'], ['#1e3038', '#243040', 55, '#3a2a18']),
  ),
  theme(
    'graphite', 'Graphite',
    row('#52525b', '#e4e4e7', ['#71717a', '#3f3f46', '#a1a1aa', '#18181b', '#dc2626'],
      ['#e4e4e7', '#d4d4d8', 45, '#a1a1aa'], ['#d4d4d8', '#e4e4e7', 55, '#f4f4f5'], ['#fafafa', '#f4f4f5', 50, '#e4e4e7'], ['#e4e4e7', '#fafafa', 60, '#f4f4f5']),
    row('#a1a1aa', '#121214', ['#d4d4d8', '#71717a', '#fafafa', '#52525b', '#f87171'],
      ['#27272a', '#3f3f46', 40, '#18181b'], ['#3f3f46', '#27272a', 55, '#18181b'], ['#18181b', '#121214', 50, '#09090b'], ['#2a2a2e', '#232329', 55, '#1c1c20']),
  ),
  theme(
    'sundial', 'Sundial',
    row('#c2410c', '#ffedd5', ['#ca8a04', '#be123c', '#0369a1', '#15803d', '#7c3aed'],
      ['#fecdd3', '#ffedd5', 45, '#fed7aa'], ['#fda4af', '#ffedd5', 55, '#fdba74'], ['#fff1f2', '#fff7ed', 50, '#ffedd5'], ['#fecdd3', '#fff7ed', 60, '#ffedd5']),
    row('#fb7185', '#1a1214', ['#facc15', '#f472b6', '#38bdf8', '#4ade80', '#c084fc'],
      ['#9f1239', '#7c2d12', 40, '#431407'], ['#be123c', '#9a3412', 50, '#7c2d12'], ['#1c1014', '#181214', 50, '#181210'], ['#3a1a28', '#2a2018', 55, '#2a1c18']),
  ),
  theme(
    'lagoon', 'Lagoon',
    row('#0891b2', '#cffafe', ['#0d9488', '#6366f1', '#f59e0b', '#e11d48', '#16a34a'],
      ['#cffafe', '#a5f3fc', 45, '#99f6e4'], ['#67e8f9', '#cffafe', 55, '#99f6e4'], ['#ecfeff', '#f0fdfa', 50, '#f8fafc'], ['#cffafe', '#f0fdfa', 60, '#ecfeff']),
    row('#22d3ee', '#0e1618', ['#2dd4bf', '#818cf8', '#fbbf24', '#fb7185', '#4ade80'],
      ['#164e63', '#0e7490', 40, '#115e59'], ['#155e75', '#164e63', 50, '#134e4a'], ['#101820', '#0e1618', 50, '#101816'], ['#1a3038', '#1a2828', 55, '#1a3028']),
  ),
  theme(
    'parchment', 'Parchment',
    row('#a16207', '#fefce8', ['#15803d', '#1d4ed8', '#be123c', '#7c3aed', '#0891b2'],
      ['#fef9c3', '#fef08a', 45, '#d9f99d'], ['#fde047', '#fef9c3', 55, '#bef264'], ['#fefce8', '#fafafa', 50, '#f7fee7'], ['#fef9c3', '#fafafa', 60, '#ecfccb']),
    row('#facc15', '#18160e', ['#4ade80', '#60a5fa', '#f472b6', '#c084fc', '#22d3ee'],
      ['#422006', '#713f12', 40, '#365314'], ['#78350f', '#422006', 50, '#3f6212'], ['#1a160e', '#18160e', 50, '#141810'], ['#2a2414', '#242018', 55, '#202818']),
  ),
];

export function colorThemeById(id: string | null | undefined): ColorTheme {
  return colorThemes.find((t) => t.id === id) ?? colorThemes[0];
}

const present = (id: string | null | undefined): id is string => id !== undefined && id !== null;

/** The theme a window shows: the project's own when it has one, else the application's. */
export function resolveColorThemeId(projectThemeId?: string | null, appThemeId?: string | null): string {
  const taken = present(projectThemeId) ? projectThemeId : present(appThemeId) ? appThemeId : defaultColorThemeId;
  return colorThemes.some((t) => t.id === taken) ? taken : defaultColorThemeId;
}

const SYSTEM_LIGHT = '(prefers-color-scheme: light)';

export function resolveAppearance(appearance: AppearanceMode | string | null | undefined): Mode {
  if (appearance === 'light' || appearance === 'dark') return appearance;
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return 'dark';
  return window.matchMedia(SYSTEM_LIGHT).matches ? 'light' : 'dark';
}

export function watchSystemAppearance(callback: () => void): () => void {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return () => {};
  const query = window.matchMedia(SYSTEM_LIGHT);
  query.addEventListener('change', callback);
  return () => query.removeEventListener('change', callback);
}

export const chromeGradientsFor = (id: string, mode: Mode) =>
  mode === 'light' ? colorThemeById(id).chromeLight : colorThemeById(id).chromeDark;

export const boardCanvasColor = (mode: Mode) => (mode === 'light' ? '#e4e4e7' : '#121214');

/** "inkMuted" -> "--color-ink-muted", "chart1" -> "--color-chart-1". */
export function themeTokenPropertyName(token: string): string {
  return `--color-${token.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`).replace(/([a-z])(\d)/g, '$1-$2')}`;
}

/** "#8a454c" -> "138 69 76": the channels the utility classes combine with an opacity. */
export function hexChannels(hex: string): string {
  const value = hex.replace('#', '');
  return [0, 2, 4].map((at) => parseInt(value.slice(at, at + 2), 16)).join(' ');
}

export function applyColorTheme(id: string, mode: Mode, root: HTMLElement = document.documentElement): void {
  const t = colorThemeById(id);
  const colours = mode === 'light' ? t.light : t.dark;
  const chrome = chromeGradientsFor(id, mode);
  root.setAttribute('data-color-theme', id);
  for (const token of paletteTokens) {
    const name = themeTokenPropertyName(token);
    root.style.setProperty(name, colours[token]);
    root.style.setProperty(`${name}-rgb`, hexChannels(colours[token]));
  }
  root.style.setProperty('--chrome-gradient', chrome.chrome);
  root.style.setProperty('--nav-gradient', chrome.nav);
  root.style.setProperty('--destination-gradient', chrome.destination);
  root.style.setProperty('--card-face-default', chrome.cardFace);
  root.style.setProperty('--board-canvas', boardCanvasColor(mode));
}

export function themeSwatchStyle(t: ColorTheme, mode: Mode): { background: string } {
  const p = mode === 'light' ? t.light : t.dark;
  return { background: `linear-gradient(135deg, ${p.accent} 0%, ${p.panel} 45%, ${p.canvas} 100%)` };
}

export function themeSwatchStyleById(id: string, mode: Mode) {
  const t = colorThemes.find((entry) => entry.id === id);
  return t ? themeSwatchStyle(t, mode) : undefined;
}
