// The configured AI providers as the native provider list answers them, and the rules every
// screen uses to name them and to tell whether one can be used.

import { type AiProviderConfig as NativeAiProviderConfig, aiProviderKinds } from './generated/nativeCommands';

export type AiProviderKind = NativeAiProviderConfig['kind'];
export type AiAuthMethod = NativeAiProviderConfig['authMethod'];
export type AiConnectionStatus = NativeAiProviderConfig['connectionStatus'];

/** A provider as the screens read it; its sign-in, status and permissions are optional. */
export type AiProviderConfig = Pick<NativeAiProviderConfig, 'id' | 'kind' | 'endpoint' | 'model' | 'hasKey'> &
  Partial<Pick<NativeAiProviderConfig, 'authMethod' | 'connectionStatus' | 'alwaysAllowEditing' | 'alwaysAllowDestructiveActions'>>;

/** The kinds in the order the provider choice lists them, from the native kinds table. */
export const providerKinds: readonly AiProviderKind[] = aiProviderKinds.map((row) => row.kind);

type KindRow = (typeof aiProviderKinds)[number];

/** The kind's row of the native kinds table; none for a kind the native side does not know. */
export function providerKindRow(kind: string): KindRow | undefined {
  return aiProviderKinds.find((row) => row.kind === kind);
}

export function providerKindLabel(kind: string): string {
  return providerKindRow(kind)?.label ?? kind;
}

/** The kinds an author can sign in to with an account instead of a key. */
export function supportsSignIn(kind: string): boolean {
  return providerKindRow(kind)?.signIn ?? false;
}

/** Whether the kind needs a key at all (a local server answers without one). */
export function needsCredential(kind: string): boolean {
  return providerKindRow(kind)?.needsCredential ?? true;
}

/** Whether the provider can authenticate its requests (the native side's own rule for saving). */
export function isProviderUsable(provider: AiProviderConfig): boolean {
  if (!needsCredential(provider.kind)) return true;
  if (provider.authMethod === 'oauth') {
    return provider.hasKey && (provider.connectionStatus === 'connected' || provider.connectionStatus === 'needsAttention');
  }
  return provider.hasKey;
}

export function providerStatusLabel(provider: AiProviderConfig): string {
  if (provider.connectionStatus === 'needsAttention') return 'Needs attention';
  return isProviderUsable(provider) ? 'Ready' : 'Needs key';
}

/** What the provider list needs of the backend. */
export interface ProviderListSource {
  aiProviders(): Promise<unknown>;
}

/** The providers of a native list answer; anything that is not one is left out. */
export function readProviderList(answer: unknown): AiProviderConfig[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((entry): entry is AiProviderConfig => !!entry && typeof entry === 'object' && typeof (entry as AiProviderConfig).id === 'string');
}
