// The AI section of the application settings: one active provider (the first of the native
// list), connected by signing in with an account in the browser or by a key. Everything shown
// comes from the native provider list and every change goes back through its commands; a
// sign-in that completes in the browser is heard through its native events.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { type Backend, subscribe } from '../../native/backend';
import { whileBusy } from '../../kit/busyControl';
import { Button } from '../../kit/Button';
import { failureText } from '../../ai/aiFailure';
import {
  type AiProviderConfig,
  type AiProviderKind,
  needsCredential,
  providerKindLabel,
  providerKindRow,
  providerKinds,
  providerStatusLabel,
  supportsSignIn,
} from '../../native/aiProviders';
import { aiProviderListOf } from '../../ai/useAiProviders';

// The native side signs in at its own configured cloud service; the address sent with a start is
// the development service's and is not used for anything.
export const signInCloudUrl = 'http://127.0.0.1:8788';

const loadFailed = 'Could not load AI settings. Go to Settings → AI.';

// A sign-in failure in words: what failed and what to do. Addresses keep only their origin:
// a start address carries the sign-in's state and challenge, which are nobody's to read.
const signInFailures: [RegExp, string][] = [
  [
    /^Could not open the sign-in browser/,
    'Could not open your web browser to sign in. Make sure a default web browser is set up on this computer, then choose Sign in again.',
  ],
  [/sign-in expired or did not start/i, 'This sign-in has expired or was not started in this app. Choose Sign in again to start a new one.'],
  [
    /^AI sign-in returned invalid tokens/,
    'The sign-in service answered with something Norvi cannot read. Choose Sign in again; if it keeps failing, use an API key under Advanced.',
  ],
  [
    /^Could not complete AI sign-in/,
    'Could not complete the sign-in with the sign-in service. Check your internet connection, then choose Sign in again.',
  ],
];

export function signInFailureText(failure: unknown): string {
  const text = failureText(failure).trim();
  for (const [pattern, words] of signInFailures) if (pattern.test(text)) return words;
  const plain = text.replace(/\b[a-z][a-z0-9+.-]*:\/\/[^\s"'<>]*/gi, (address) => {
    try {
      return new URL(address).origin;
    } catch {
      return 'the sign-in address';
    }
  });
  return plain === '' ? 'The sign-in did not complete. Choose Sign in again.' : plain;
}
const fieldClass = 'h-8 min-w-0 flex-1 rounded-md border border-line bg-surface px-2 text-sm text-ink placeholder:text-ink-faint';

function newProviderId(): string {
  return crypto.randomUUID();
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="flex items-center gap-3 text-sm">
      <span className="w-24 shrink-0 text-ink-muted">{label}</span>
      {children}
    </label>
  );
}

const noProviders: AiProviderConfig[] = [];

export function AiSettingsPane({ backend }: { backend: Backend }) {
  // The page's one provider list: what this pane changes, the AI panel shows at once.
  const providerList = aiProviderListOf(backend);
  const providers = useSyncExternalStore(providerList.subscribe, providerList.snapshot) ?? noProviders;
  const [replacing, setReplacing] = useState(false);
  const [kind, setKind] = useState<AiProviderKind>('openAi');
  const [endpoint, setEndpoint] = useState('');
  const [model, setModel] = useState('');
  const [key, setKey] = useState('');
  const [advanced, setAdvanced] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The providers a sign-in started as a replacement takes the place of once it completes.
  const replacedBySignIn = useRef<string[]>([]);

  const reload = useCallback(async () => {
    let list: AiProviderConfig[];
    try {
      list = await providerList.refresh();
    } catch {
      setError(loadFailed);
      return;
    }
    if (list.length === 0) setReplacing(true);
  }, [providerList]);

  useEffect(() => {
    void reload();
  }, [reload]);

  // Only after the new provider is saved: until then the old ones stay as they were.
  const disconnectEach = useCallback(
    async (ids: string[]) => {
      for (const id of ids) await backend.disconnectAiProvider(id);
    },
    [backend],
  );

  // A sign-in finishes in the browser; the native side tells every window how it ended.
  useEffect(() => {
    const stopComplete = subscribe<AiProviderConfig>('ai-oauth-complete', (completed) => {
      setError(null);
      setReplacing(false);
      const replaced = replacedBySignIn.current.filter((id) => id !== completed?.id);
      replacedBySignIn.current = [];
      void (async () => {
        try {
          await disconnectEach(replaced);
        } catch (failure) {
          setError(String(failure));
        }
        await reload();
      })();
    });
    const stopError = subscribe<string>('ai-oauth-error', (message) => setError(signInFailureText(message)));
    return () => {
      stopComplete();
      stopError();
    };
  }, [reload, disconnectEach]);

  const active = providers[0];
  const showForm = active === undefined || replacing;


  // An error of the kind left behind says nothing about the one chosen now.
  const chooseKind = (next: AiProviderKind) => {
    if (next !== kind) setError(null);
    setKind(next);
    setAdvanced(!supportsSignIn(next));
  };

  const save = async (event: React.FormEvent) => {
    event.preventDefault();
    const entry: AiProviderConfig = {
      // A replacement is an entry of its own, so that the old key stays until the new one is kept.
      id: newProviderId(),
      kind,
      endpoint,
      model,
      hasKey: key !== '',
      authMethod: 'apiKey',
      connectionStatus: key !== '' || !needsCredential(kind) ? 'connected' : 'disconnected',
    };
    const replaced = active && replacing ? providers.map((provider) => provider.id) : [];
    try {
      await backend.saveAiProvider(entry, key === '' ? undefined : key);
      await disconnectEach(replaced);
    } catch (failure) {
      await reload();
      setError(String(failure));
      return;
    }
    await reload();
    setReplacing(false);
    setKey('');
    setAdvanced(false);
    setError(null);
  };

  const signIn = async (signInKind: AiProviderKind, providerId: string | null) => {
    setBusy(true);
    setError(null);
    try {
      replacedBySignIn.current = providerId === null && active && replacing ? providers.map((provider) => provider.id) : [];
      await backend.startAiOAuth(signInKind, providerId, signInCloudUrl);
      await reload();
      setReplacing(false);
    } catch (failure) {
      setError(signInFailureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const disconnect = async () => {
    if (!active) return;
    setBusy(true);
    setError(null);
    try {
      await backend.disconnectAiProvider(active.id);
      await reload();
      setReplacing(true);
    } catch (failure) {
      setError(String(failure));
    } finally {
      setBusy(false);
    }
  };

  const setPermission = async (change: Partial<Pick<AiProviderConfig, 'alwaysAllowEditing' | 'alwaysAllowDestructiveActions'>>) => {
    if (!active) return;
    setBusy(true);
    setError(null);
    try {
      await backend.saveAiProvider({
        ...active,
        alwaysAllowEditing: active.alwaysAllowEditing === true,
        alwaysAllowDestructiveActions: active.alwaysAllowDestructiveActions === true,
        ...change,
      });
      await reload();
    } catch (failure) {
      setError(String(failure));
    } finally {
      setBusy(false);
    }
  };

  const replace = () => {
    if (!active) return;
    setReplacing(true);
    setKind(active.kind);
    setModel(active.model);
    setEndpoint(active.endpoint);
    setAdvanced(false);
  };

  const signInKind = supportsSignIn(kind);
  const keyField = (
    <Field label="API key">
      <input type="password" aria-label="API key" autoComplete="off" value={key} onChange={(e) => setKey(e.target.value)} className={fieldClass} />
    </Field>
  );

  return (
    <section aria-labelledby="ai-settings-heading" className="flex flex-col gap-4">
      <div className="flex flex-col gap-1">
        <h3 id="ai-settings-heading" className="text-sm font-semibold text-ink">
          AI
        </h3>
        <p className="text-sm text-ink-muted">
          Sign in with your account when available, or use an API key under Advanced. Credentials stay in your OS keychain, never project files.
          Norvi uses one active provider at a time.
        </p>
      </div>

      {active && !showForm && (
        <div className="flex flex-col gap-4">
          <div className="flex items-center gap-3 rounded-lg border border-line bg-panel px-4 py-3">
            <div className="min-w-0 flex-1">
              <div className="text-sm font-medium text-ink">{providerKindLabel(active.kind)}</div>
              <div className="truncate text-[12px] text-ink-muted" data-ai-provider-status>
                {active.model === '' ? 'No model selected' : active.model} · {providerStatusLabel(active)}
              </div>
            </div>
            {active.connectionStatus === 'needsAttention' && (
              <Button
                type="button"
                variant="primary"
                size="md"
                {...whileBusy(busy)}
                onClick={() => {
                  setKind(active.kind);
                  void signIn(active.kind, active.id);
                }}
              >
                Reconnect
              </Button>
            )}
            <Button type="button" variant="outline" size="md" {...whileBusy(busy)} onClick={replace}>
              Replace
            </Button>
            <Button type="button" variant="ghost" size="md" {...whileBusy(busy)} onClick={() => void disconnect()}>
              Disconnect
            </Button>
          </div>
          <fieldset className="flex flex-col gap-2" aria-describedby="ai-chat-actions-text">
            <legend className="mb-1 text-sm font-semibold text-ink">Chat actions</legend>
            <p id="ai-chat-actions-text" className="text-sm text-ink-muted">
              These settings control whether Chat asks before changing the project.
            </p>
            <label className="flex items-center gap-2 text-sm text-ink">
              <input
                type="checkbox"
                {...whileBusy(busy)}
                checked={active.alwaysAllowEditing === true}
                onChange={(e) => void setPermission({ alwaysAllowEditing: e.target.checked })}
              />
              Always allow editing
            </label>
            <label className="flex items-center gap-2 text-sm text-ink">
              <input
                type="checkbox"
                {...whileBusy(busy)}
                checked={active.alwaysAllowDestructiveActions === true}
                onChange={(e) => void setPermission({ alwaysAllowDestructiveActions: e.target.checked })}
              />
              Always allow destructive actions
            </label>
          </fieldset>
        </div>
      )}

      {error && (
        <p role="alert" data-ai-settings-error className="min-w-0 whitespace-pre-wrap rounded-md border border-red-500/40 bg-red-500/10 px-3 py-2 text-[12px] text-ink [overflow-wrap:anywhere]">
          {error}
        </p>
      )}

      {showForm && (
        <form onSubmit={(e) => void save(e)} className="flex flex-col gap-3" aria-label="AI provider">
          <div className="flex flex-col gap-2">
            <span className="text-sm text-ink-muted">Provider</span>
            <div className="flex flex-wrap gap-1.5" role="group" aria-label="Provider">
              {providerKinds.map((option) => (
                <Button
                  key={option}
                  type="button"
                  variant={option === kind ? 'accent' : 'outline'}
                  size="sm"
                  aria-pressed={option === kind}
                  onClick={() => chooseKind(option)}
                >
                  {providerKindLabel(option)}
                </Button>
              ))}
            </div>
          </div>
          {signInKind && (
            <div>
              <Button type="button" variant="primary" size="md" {...whileBusy(busy)} onClick={() => void signIn(kind, null)}>
                Sign in
              </Button>
            </div>
          )}
          <Field label="Model">
            <input aria-label="Model" value={model} onChange={(e) => setModel(e.target.value)} className={fieldClass} />
          </Field>
          {signInKind ? (
            <>
              <div>
                <button
                  type="button"
                  aria-expanded={advanced}
                  className="text-sm text-ink-muted underline-offset-2 hover:text-ink hover:underline"
                  onClick={() => setAdvanced(!advanced)}
                >
                  Advanced
                </button>
              </div>
              {advanced && (
                <>
                  <Field label="Endpoint">
                    <input aria-label="Endpoint" placeholder="Optional" value={endpoint} onChange={(e) => setEndpoint(e.target.value)} className={fieldClass} />
                  </Field>
                  {keyField}
                </>
              )}
            </>
          ) : (
            <>
              <Field label="Endpoint">
                <input
                  aria-label="Endpoint"
                  placeholder={providerKindRow(kind)?.endpoint || 'Required for Azure / compatible'}
                  value={endpoint}
                  onChange={(e) => setEndpoint(e.target.value)}
                  className={fieldClass}
                />
              </Field>
              {needsCredential(kind) && keyField}
            </>
          )}
          {(active || !signInKind || advanced) && (
            <div className="flex justify-end gap-2">
              {active && (
                <Button type="button" variant="ghost" size="md" onClick={() => setReplacing(false)}>
                  Cancel
                </Button>
              )}
              {(!signInKind || advanced) && (
                <Button type="submit" variant="primary" size="md">
                  Save
                </Button>
              )}
            </div>
          )}
        </form>
      )}
    </section>
  );
}
