// The page's provider list in a component: read again when the component comes and whenever the
// window gets the focus back (a provider set up in another window).
import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { type AiProviderConfig, type ProviderListSource, aiProviderListOf } from '../native/aiProviders';

export function useAiProviders(source: ProviderListSource, onFailure?: (failure: unknown) => void) {
  const list = aiProviderListOf(source);
  const providers: AiProviderConfig[] | null = useSyncExternalStore(list.subscribe, list.snapshot);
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
