import { describe, expect, it } from 'vitest';
import { nonePoppedOut, opensElsewhere, selectionAfterPopOut, withPoppedOut } from './workspaceWindows';
import { emptyBoardSettings } from '../native/records';
import type { Project } from '../native/types';

const project = (ids: string[]): Project => ({ name: 'Saga', boards: ids.map((id) => ({ id, name: id, columns: [], settings: emptyBoardSettings() })), cards: [] });
const board = (id: string) => ({ kind: 'board' as const, id });
const filter = (id: string) => ({ kind: 'filter' as const, id });

describe('popped-out workspaces', () => {
  it.each([
    ['the next board of the list', ['a', 'b', 'c'], board('a'), [], board('b')],
    ['past the boards already out', ['a', 'b', 'c'], board('a'), ['b'], board('c')],
    ['the only board goes to All cards', ['a'], board('a'), [], filter('allCards')],
    ['All cards itself leaves for the first board', ['a'], filter('allCards'), [], board('a')],
    ['nothing left: the home page', ['a'], filter('allCards'), ['a'], { kind: 'home' }],
  ])('%s', (_, boards, left, out, expected) => {
    const popped = (out as string[]).reduce((p, id) => withPoppedOut(p, board(id), true), nonePoppedOut());
    expect(selectionAfterPopOut(project(boards as string[]), left as never, popped)).toEqual(expected);
  });

  it('a workspace selected again leaves the set; home and chat never join it', () => {
    let popped = withPoppedOut(nonePoppedOut(), board('a'), true);
    popped = withPoppedOut(popped, filter('f'), true);
    expect([...popped.boards, ...popped.filters]).toEqual(['a', 'f']);
    expect(withPoppedOut(popped, { kind: 'home' }, true)).toBe(popped);
    expect(withPoppedOut(popped, board('a'), true)).toBe(popped);
    expect([...withPoppedOut(popped, board('a'), false).boards]).toEqual([]);
  });

  it.each([
    ['another board from a board window', board('b'), { boardWindow: 'a', filterWindow: null }, true],
    ['its own board', board('a'), { boardWindow: 'a', filterWindow: null }, false],
    ['a board from a filter window', board('a'), { boardWindow: null, filterWindow: 'f' }, true],
    ['a filter from a board window', filter('f'), { boardWindow: 'a', filterWindow: null }, true],
    ['a board in a main window', board('a'), { boardWindow: null, filterWindow: null }, false],
  ])('%s opens elsewhere: %s', (_, target, own, expected) => {
    expect(opensElsewhere(target, own)).toBe(expected);
  });
});
