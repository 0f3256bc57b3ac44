import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentationViewer } from './DocumentationViewer';

// The first render pays the Markdown reader's setup, which takes a while on a busy machine.
const SLOW = { timeout: 10000 };
import { STORAGE_KEY } from './documentation';

// The embedded assets, served to the viewer's requests: path → [status, content type, body].
let assets: Record<string, [number, string, string]> = {};

class FakeRequest {
  status = 0;
  responseText = '';
  responseType = '';
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  private type = '';
  private url = '';
  open(_method: string, url: string) {
    this.url = url;
  }
  getResponseHeader() {
    return this.type;
  }
  send() {
    queueMicrotask(() => {
      const asset = assets[this.url];
      if (!asset) return this.onerror?.();
      [this.status, this.type, this.responseText] = asset;
      this.onload?.();
    });
  }
}

const md = (text: string): [number, string, string] => [200, 'application/octet-stream', text];
const page = (path: string, text: string) => ({ path, title: text.split('\n')[0].slice(2), text });
const PAGES = {
  'getting-started/your-first-project.md': '# Your first project\n\nSee [boards](../concepts/boards.md#columns).',
  'concepts/boards.md': '# Boards\n\n## Rows\n\n## Columns\n\nBoards hold columns.',
  'how-to/cards/link-cards.md': '# Link cards\n\nType two brackets.',
};

const heading = () => document.querySelector('[data-doc-title]')?.textContent;
const navButton = (name: string) => screen.getByRole('button', { name });

/**
 * Opens the viewer on its first page, where the button named (Back or Forward) has nowhere to go,
 * and reads two more pages: a link to Boards, then Link cards from the tree. Answers the button.
 */
async function afterThreePages(name: 'Back' | 'Forward') {
  render(<DocumentationViewer />);
  await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
  const button = screen.getByRole('button', { name }) as HTMLButtonElement;
  expect(button.disabled).toBe(true);
  fireEvent.click(screen.getByText('boards'));
  await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
  fireEvent.click(await screen.findByRole('button', { name: 'Expand How-to guides' }));
  fireEvent.click(navButton('Expand Cards'));
  fireEvent.click(navButton('Link cards'));
  await waitFor(() => expect(heading()).toBe('Link cards'), SLOW);
  return button;
}

beforeEach(() => {
  window.localStorage.clear();
  assets = {
    '/docs/index.json': [200, 'application/json', JSON.stringify({ pages: Object.entries(PAGES).map(([p, t]) => page(p, t)), categories: { 'how-to/cards': 'Cards' } })],
    ...Object.fromEntries(Object.entries(PAGES).map(([p, t]) => [`/docs/${p}`, md(t)])),
  };
  vi.stubGlobal('XMLHttpRequest', FakeRequest);
});
afterEach(() => vi.unstubAllGlobals());

describe('DocumentationViewer', () => {
  it('opens on the first page with only its group expanded, and follows a link to an anchor', async () => {
    render(<DocumentationViewer />);
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
    await screen.findByRole('button', { name: 'Collapse Getting started' }, SLOW);
    expect(navButton('Expand How-to guides').getAttribute('aria-expanded')).toBe('false');
    expect(navButton('Expand Concepts')).toBeTruthy();
    fireEvent.click(screen.getByText('boards'));
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    expect(document.querySelector('article h2#columns')).not.toBeNull();
    // The page's group opened; the one it left stays open.
    expect(navButton('Collapse Concepts')).toBeTruthy();
    expect(navButton('Collapse Getting started')).toBeTruthy();
    expect(window.localStorage.getItem(STORAGE_KEY)).toBeNull();
  });

  it('lists the pages found by a word of the text, best first, and restores the collapsed tree', async () => {
    render(<DocumentationViewer />);
    await screen.findByRole('button', { name: 'Collapse Getting started' }, SLOW);
    const search = screen.getByRole('searchbox', { name: 'Search documentation' });
    fireEvent.change(search, { target: { value: '  BRACKETS ' } });
    expect(screen.getByRole('button', { name: 'Link cards' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Getting started|Cards$/ })).toBeNull();
    // The page whose title holds the word comes before the one whose text alone does.
    fireEvent.change(search, { target: { value: 'boards' } });
    const found = within(screen.getByRole('list', { name: 'Pages found' }));
    expect(found.getAllByRole('button').map((button) => button.textContent)).toEqual(['Boards', 'Your first project']);
    fireEvent.change(search, { target: { value: 'nothing-of-the-sort' } });
    expect(screen.getByText('No documentation found.')).toBeTruthy();
    fireEvent.change(search, { target: { value: '' } });
    expect(navButton('Expand How-to guides')).toBeTruthy();
    expect(navButton('Collapse Getting started')).toBeTruthy();
  });

  it('goes back to the pages read before by its button, Alt+Left and the mouse\'s back button', async () => {
    const back = await afterThreePages('Back');
    fireEvent.keyDown(window, { key: 'ArrowLeft', altKey: true });
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    fireEvent.mouseUp(window, { button: 3 });
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
    expect(back.disabled).toBe(true);
    // Left without Alt is the page's own key.
    fireEvent.click(screen.getByText('boards'));
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    fireEvent.keyDown(window, { key: 'ArrowLeft' });
    expect(heading()).toBe('Boards');
    fireEvent.click(back);
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
  });

  it('goes forward again by its button, Alt+Right and the mouse\'s forward button, until a new page is visited', async () => {
    const forward = await afterThreePages('Forward');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
    fireEvent.click(forward);
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    fireEvent.keyDown(window, { key: 'ArrowRight', altKey: true });
    await waitFor(() => expect(heading()).toBe('Link cards'), SLOW);
    expect(forward.disabled).toBe(true);
    fireEvent.mouseUp(window, { button: 3 });
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    fireEvent.mouseUp(window, { button: 4 });
    await waitFor(() => expect(heading()).toBe('Link cards'), SLOW);
    // A page visited after going back drops the pages ahead.
    fireEvent.mouseUp(window, { button: 3 });
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    expect(forward.disabled).toBe(false);
    fireEvent.click(navButton('Your first project'));
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
    expect(forward.disabled).toBe(true);
  });

  it('shows under each page found the section and passage of the words, and opens the page there', async () => {
    render(<DocumentationViewer />);
    await screen.findByRole('button', { name: 'Collapse Getting started' }, SLOW);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search documentation' }), { target: { value: 'hold' } });
    const found = navButton('Boards');
    expect(document.getElementById(found.getAttribute('aria-describedby')!)?.textContent).toBe('ColumnsBoards hold columns.');
    expect(document.getElementById(found.getAttribute('aria-describedby')!)?.querySelector('mark')?.textContent).toBe('hold');
    fireEvent.click(found);
    await waitFor(() => expect(heading()).toBe('Boards'), SLOW);
    expect(found.getAttribute('aria-current')).toBe('page');
  });

  it('moves to a location another window stores, and ignores one that is not a page', async () => {
    render(<DocumentationViewer />);
    await waitFor(() => expect(heading()).toBe('Your first project'), SLOW);
    const announce = (value: string) =>
      act(() => {
        window.dispatchEvent(new StorageEvent('storage', { key: STORAGE_KEY, newValue: value }));
      });
    announce('../etc/passwd.md');
    await announce('how-to/cards/link-cards.md');
    await waitFor(() => expect(heading()).toBe('Link cards'), SLOW);
    expect(navButton('Collapse How-to guides')).toBeTruthy();
  });

  it('starts on a valid stored page and reports pages and an index it cannot load', async () => {
    window.localStorage.setItem(STORAGE_KEY, 'missing/page.md');
    assets['/docs/missing/page.md'] = [200, 'text/html', '<!doctype html>'];
    assets['/docs/index.json'] = [404, 'text/plain', ''];
    render(<DocumentationViewer />);
    expect(await screen.findByText('Could not load missing/page.md', {}, SLOW)).toBeTruthy();
    expect(await screen.findByText('Could not load the documentation index', {}, SLOW)).toBeTruthy();
  });
});
