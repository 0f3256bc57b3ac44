// Utility classes over the design tokens of src/styles/app.css. Each colour reads the channels
// of its token, so that classes such as "bg-accent/15" work without colour mixing (the web
// engine is Chromium 102).
const token = (name) => `rgb(var(--color-${name}-rgb) / <alpha-value>)`;

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: Object.fromEntries(
        ['surface', 'panel', 'raised', 'hover', 'line', 'canvas', 'ink', 'ink-muted', 'ink-faint', 'accent'].map((n) => [
          n,
          token(n),
        ]),
      ),
      fontFamily: { sans: 'var(--font-sans)', mono: 'var(--font-mono)' },
    },
  },
  plugins: [],
  // The defaults of the utilities' own variables (rings, shadows, transforms, filters) are set
  // on the elements that use such utilities instead of on every element: dozens of variables on
  // every element make the page's style work several times dearer.
  experimental: { optimizeUniversalDefaults: true },
};
