// The page's provider list, and the list in a component: read again when the component comes and
// whenever the window gets the focus back (a provider set up in another window).
import { useCallback, useEffect } from 'react';
import { createStore, useStore } from '../kit/store';
import { type AiProviderConfig, type ProviderListSource, readProviderList } from '../native/aiProviders';

/**
 * The page's one copy of the provider list: every screen that names or uses a provider reads it
 * here, and every change (a save, a replacement, a disconnect, a finished sign-in) reads the
 * native list again into it, so that all of them show the change at once.
 */
export class AiProviderList {
  private readonly store = createStore<AiProviderConfig[] | null>(null);
  private asked = 0;
  private answered = 0;

  constructor(private readonly source: ProviderListSource) {}

  /** The list as last read; null before the first answer. */
  snapshot = (): AiProviderConfig[] | null => this.store.get();

  subscribe = (listener: () => void): (() => void) => this.store.subscribe(listener);

  /** Reads the native list again; an answer older than one already taken changes nothing. */
  async refresh(): Promise<AiProviderConfig[]> {
    const ticket = ++this.asked;
    const list = readProviderList(await this.source.aiProviders());
    if (ticket > this.answered) {
      this.answered = ticket;
      this.store.set(list);
    }
    return this.store.get() ?? list;
  }
}

const lists = new WeakMap<ProviderListSource, AiProviderList>();

/** The provider list of the page's backend. */
export function aiProviderListOf(source: ProviderListSource): AiProviderList {
  let list = lists.get(source);
  if (!list) {
    list = new AiProviderList(source);
    lists.set(source, list);
  }
  return list;
}

export function useAiProviders(source: ProviderListSource, onFailure?: (failure: unknown) => void) {
  const list = aiProviderListOf(source);
  const providers: AiProviderConfig[] | null = useStore({ get: list.snapshot, subscribe: list.subscribe });
  const refresh = useCallback(() => list.refresh(), [list]);
  useEffect(() => {
    const read = () => void list.refresh().catch((failure: unknown) => onFailure?.(failure));
    read();
    window.addEventListener('focus', read);
    return () => window.removeEventListener('focus', read);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [list]);
  return { providers, refresh };
}
