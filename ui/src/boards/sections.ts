// Rules derived from a board's section tree: whether there is a real tree, the paths of columns,
// the rows of the kanban and list views, the board-section-column pickers and the default
// publishing roles of columns.
import type { BoardRecord, SectionNode } from '../native/records';

export const MAX_SECTION_DEPTH = 4;

export const sectionDisplayName = (node: SectionNode) => node.name.trim() || 'Untitled section';

export function nodeCount(node: SectionNode): number {
  return node.children.type === 'columns' ? 1 : 1 + node.children.items.reduce((sum, item) => sum + nodeCount(item), 0);
}

/** A tree worth drawing: more than one node, or a root that holds sections. */
export function hasRealSectionTree(board: Pick<BoardRecord, 'sections'>): boolean {
  const root = board.sections;
  return !!root && (nodeCount(root) > 1 || root.children.type === 'sections');
}

/** The sections drawn at the top level: a blank-named root holding sections gives its items. */
export function topLevelSections(root: SectionNode): SectionNode[] {
  return root.children.type === 'sections' && !root.name.trim() ? root.children.items : [root];
}

/** Every column id the tree holds, depth first. */
export function treeColumnIds(node: SectionNode): string[] {
  return node.children.type === 'columns' ? [...node.children.columnIds] : node.children.items.flatMap(treeColumnIds);
}

/** The nodes from the root down to the node holding the column, or nothing. */
export function pathToColumn(root: SectionNode, columnId: string): SectionNode[] | null {
  if (root.children.type === 'columns') return root.children.columnIds.includes(columnId) ? [root] : null;
  for (const item of root.children.items) {
    const below = pathToColumn(item, columnId);
    if (below) return [root, ...below];
  }
  return null;
}

export function findSection(root: SectionNode, id: string): { node: SectionNode; depth: number } | null {
  const walk = (node: SectionNode, depth: number): { node: SectionNode; depth: number } | null => {
    if (node.id === id) return { node, depth };
    if (node.children.type === 'sections')
      for (const item of node.children.items) {
        const found = walk(item, depth + 1);
        if (found) return found;
      }
    return null;
  };
  return walk(root, 1);
}

/** Whether "Add subsection" is offered: an empty column list, not at the deepest level. */
export const mayTakeChild = (node: SectionNode, depth: number) =>
  depth + 1 <= MAX_SECTION_DEPTH && node.children.type === 'columns' && node.children.columnIds.length === 0;

export interface SectionPath {
  label: string;
  columnName: string;
  /** The section the header lets the author rename, if any. */
  editable: SectionNode | null;
  /** Named sections on the path other than the editable one. */
  ancestors: string[];
}

/** The path shown over the first card of a column (continuous document, card editor header). */
export function sectionPathOf(board: Pick<BoardRecord, 'sections'>, columnId: string, columnName: string): SectionPath {
  const path = board.sections ? pathToColumn(board.sections, columnId) : null;
  if (!path) return { label: columnName, columnName, editable: null, ancestors: [] };
  const named = path.filter((node) => node.name.trim() !== '');
  const label = named.length ? [...named.map((node) => node.name.trim()), columnName].join(' · ') : columnName;
  const deepest = path[path.length - 1];
  const editable = deepest.name.trim() ? deepest : (named[named.length - 1] ?? null);
  return { label, columnName, editable, ancestors: named.filter((node) => node !== editable).map((node) => node.name.trim()) };
}

export interface PickerGroup {
  name: string;
  groups: PickerGroup[];
  columns: { id: string; name: string }[];
}

/** The column groups of a board for the "Add to Board" and "Move to Board" menus. */
export function pickerGroups(board: BoardRecord): PickerGroup {
  const nameOf = new Map(board.columns.map((column) => [column.id, column.name]));
  const flat: PickerGroup = { name: '', groups: [], columns: board.columns.map(({ id, name }) => ({ id, name })) };
  if (!hasRealSectionTree(board)) return flat;
  const fill = (node: SectionNode, into: PickerGroup) => {
    if (node.children.type === 'columns') {
      for (const id of node.children.columnIds) if (nameOf.has(id)) into.columns.push({ id, name: nameOf.get(id)! });
    } else for (const item of node.children.items) add(item, into);
  };
  const add = (node: SectionNode, into: PickerGroup) => {
    if (!node.name.trim()) return fill(node, into);
    const group: PickerGroup = { name: node.name.trim(), groups: [], columns: [] };
    fill(node, group);
    if (group.groups.length || group.columns.length) into.groups.push(group);
  };
  const top: PickerGroup = { name: '', groups: [], columns: [] };
  add(board.sections!, top);
  return top;
}

export const pickerIsEmpty = (group: PickerGroup) => group.groups.length === 0 && group.columns.length === 0;

export type PublishRole = 'front' | 'back' | 'none' | 'chapter' | 'part' | 'volume';

/** The publishing role a column starts with before the board's stored choices. */
export function defaultPublishRole(board: BoardRecord, columnId: string): PublishRole {
  const name = (board.columns.find((column) => column.id === columnId)?.name ?? '').trim().toLowerCase();
  if (name === 'frontmatter' || name === 'front matter') return 'front';
  if (name === 'backmatter' || name === 'back matter') return 'back';
  if (!board.sections) return 'none';
  const namedOn = (path: SectionNode[]) => path.filter((node) => node.name.trim() !== '').length;
  const path = pathToColumn(board.sections, columnId);
  const d = path ? namedOn(path) : 0;
  if (d === 0) return 'none';
  let deepest = 0;
  const walk = (node: SectionNode, named: number) => {
    const here = named + (node.name.trim() ? 1 : 0);
    if (node.children.type === 'columns') deepest = Math.max(deepest, here);
    else node.children.items.forEach((item) => walk(item, here));
  };
  walk(board.sections, 0);
  const gap = deepest - d;
  return gap === 0 ? 'chapter' : gap === 1 ? 'part' : 'volume';
}
