// One line of Markdown as it reads once drawn: no heading, list or quote marks, no emphasis, link
// targets or tags; a table's row as its cells, its rule row as nothing.

export function plainMarkdownLine(line: string): string {
  if (/^\s*\|?[\s|:-]+\|[\s|:-]*$/.test(line)) return '';
  return line
    .replace(/^\s*\|(.*?)\|?\s*$/, (_row, cells: string) => cells.split('|').map((cell) => cell.trim()).filter(Boolean).join(' · '))
    .replace(/^\s*(#+|[-*+]|\d+[.)]|>)\s+/, '')
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/<[^>]*>/g, '')
    .replace(/[*_`]+/g, '')
    .trim();
}
