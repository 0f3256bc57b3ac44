// The window-wide job registries as the conversation hosts see them: for a job conversation
// type, the phase of the registry entry of a conversation, and a way to hear of changes. Each
// job kind's registry registers itself here when its module loads.
import { createStore, useStore } from '../../kit/store';

/** The phase a job registry holds for a conversation's job. */
export type RegistryPhase = 'running' | 'preview' | 'failed' | 'stopped';

export interface JobRegistryView {
  phaseOf(conversationId: string): RegistryPhase | null;
  subscribe(listener: () => void): () => void;
}

const registries = new Map<string, { registry: JobRegistryView; stop: () => void }>();
// The number of changes heard so far: views that read several entries follow it.
const version = createStore(0);
const notify = () => version.update((count) => count + 1);

/** Makes a registry the one of the conversation type (replacing an earlier one). */
export function setJobRegistry(type: string, registry: JobRegistryView): void {
  registries.get(type)?.stop();
  registries.set(type, { registry, stop: registry.subscribe(notify) });
  notify();
}

export const registryPhaseOf = (type: string | undefined, conversationId: string | undefined): RegistryPhase | null =>
  (type && conversationId && registries.get(type)?.registry.phaseOf(conversationId)) || null;

/** The registry phase of a conversation, following its registry. */
export function useRegistryPhase(type: string | undefined, conversationId: string | undefined): RegistryPhase | null {
  return useStore(version, () => registryPhaseOf(type, conversationId));
}

/** A number that changes whenever any registry changes, for views that read several entries. */
export const useJobRegistriesVersion = (): number => useStore(version);
