import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { AiSettingsPane, signInFailureText } from './AiSettingsPane';
import { type AiProviderConfig, isProviderUsable, providerStatusLabel } from '../../native/aiProviders';
import { createBackend } from '../../native/backend';
import { resetBridgeForTests } from '../../native/bridge';
import { installFakeHost } from '../../test/fakeHost';

configure({ asyncUtilTimeout: 5000 });
afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
});

const usableMessage = 'A usable AI credential is required; add one in Settings → AI.';

/** A native provider list with the checks of the real one. */
function host(initial: AiProviderConfig[] = [], saveFailure: string | null = null) {
  let providers = [...initial];
  const fake = installFakeHost({
    ai_providers: () => providers,
    save_ai_provider: ({ config, key }) => {
      if (saveFailure !== null) throw saveFailure;
      const entry = { alwaysAllowEditing: false, alwaysAllowDestructiveActions: false, ...config, hasKey: config.hasKey || !!key };
      if (!isProviderUsable(entry)) throw usableMessage;
      providers = [...providers.filter((p) => p.id !== entry.id), entry];
      return null;
    },
    disconnect_ai_provider: ({ providerId }) => {
      providers = providers.filter((p) => p.id !== providerId);
      return null;
    },
    start_ai_oauth: ({ kind }) => {
      if (kind === 'azure') throw 'This AI provider does not support sign-in.';
      return null;
    },
  });
  render(<AiSettingsPane backend={createBackend()} />);
  return { fake, providers: () => providers, complete: (entry: AiProviderConfig) => (providers = [entry]) };
}

const signedIn: AiProviderConfig = {
  id: 'p1',
  kind: 'gemini',
  endpoint: 'https://g.example',
  model: 'gemini-2.0-flash',
  hasKey: true,
  authMethod: 'oauth',
  connectionStatus: 'connected',
  alwaysAllowEditing: false,
  alwaysAllowDestructiveActions: false,
};

describe('AiSettingsPane', () => {
  it('opens on the sign-in form with no provider, and saves only under Advanced', async () => {
    const { fake } = host();
    await screen.findByRole('button', { name: 'Sign in' });
    expect(screen.getByRole('button', { name: 'OpenAI' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByLabelText('Model')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Advanced' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe(usableMessage);
    expect(fake.argsOf('save_ai_provider')[0]).toMatchObject({ config: { kind: 'openAi', hasKey: false, authMethod: 'apiKey', connectionStatus: 'disconnected' }, key: null });
  });

  it('saves a local provider without a key and shows it ready', async () => {
    const { fake } = host();
    fireEvent.click(await screen.findByRole('button', { name: 'Ollama / local' }));
    expect(screen.queryByLabelText('API key')).toBeNull();
    expect(screen.getByLabelText('Endpoint').getAttribute('placeholder')).toBe('http://localhost:11434/v1');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText(/No model selected · Ready/);
    expect(fake.argsOf('save_ai_provider')[0].config).toMatchObject({ kind: 'ollama', connectionStatus: 'connected' });
  });

  it('replaces a provider by saving the new one under its own id first, then disconnecting every old one', async () => {
    const other = { ...signedIn, id: 'p2', kind: 'anthropic' as const };
    const { fake, providers } = host([{ ...signedIn, alwaysAllowEditing: true }, other]);
    fireEvent.click(await screen.findByRole('button', { name: 'Replace' }));
    expect(screen.getByRole('button', { name: 'Gemini' }).getAttribute('aria-pressed')).toBe('true');
    expect((screen.getByLabelText('Model') as HTMLInputElement).value).toBe('gemini-2.0-flash');
    fireEvent.click(screen.getByRole('button', { name: 'OpenAI-compatible' }));
    fireEvent.change(screen.getByLabelText('API key'), { target: { value: 'sk-1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByRole('button', { name: 'Replace' });
    const saved = fake.argsOf('save_ai_provider')[0];
    expect(saved.key).toBe('sk-1');
    expect(['p1', 'p2']).not.toContain(saved.config.id);
    expect(fake.calls.map((c) => c.command).filter((cmd) => cmd === 'save_ai_provider' || cmd === 'disconnect_ai_provider')).toEqual([
      'save_ai_provider',
      'disconnect_ai_provider',
      'disconnect_ai_provider',
    ]);
    expect(fake.argsOf('disconnect_ai_provider').map((a) => a.providerId)).toEqual(['p1', 'p2']);
    expect(providers()).toHaveLength(1);
    expect(providers()[0]).toMatchObject({ id: saved.config.id, kind: 'openAiCompatible', alwaysAllowEditing: false, hasKey: true });
  });

  it('keeps every old provider when the replacement cannot be saved', async () => {
    const keyringLocked = 'The credential store refused the key.';
    const { fake, providers } = host([signedIn], keyringLocked);
    fireEvent.click(await screen.findByRole('button', { name: 'Replace' }));
    fireEvent.click(screen.getByRole('button', { name: 'OpenAI-compatible' }));
    fireEvent.change(screen.getByLabelText('API key'), { target: { value: 'sk-1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe(keyringLocked);
    expect(fake.argsOf('disconnect_ai_provider')).toHaveLength(0);
    expect(providers()).toEqual([signedIn]);
  });

  it('disconnects the replaced provider only once the replacing sign-in completes', async () => {
    const { fake, complete } = host([signedIn]);
    fireEvent.click(await screen.findByRole('button', { name: 'Replace' }));
    fireEvent.click(screen.getByRole('button', { name: 'Anthropic' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(fake.argsOf('start_ai_oauth')).toHaveLength(1));
    expect(fake.argsOf('disconnect_ai_provider')).toHaveLength(0);
    const signedInAnew = { ...signedIn, id: 'p9', kind: 'anthropic' as const, model: 'claude-3-5-haiku-latest' };
    complete(signedInAnew);
    fake.send('ai-oauth-complete', JSON.stringify(signedInAnew));
    await waitFor(() => expect(fake.argsOf('disconnect_ai_provider').map((a) => a.providerId)).toEqual(['p1']));
    await screen.findByText(/claude-3-5-haiku-latest · Ready/);
  });

  it('shows each status and reconnects a provider that needs attention', async () => {
    expect(providerStatusLabel({ ...signedIn, kind: 'openAi', authMethod: 'apiKey', hasKey: false })).toBe('Needs key');
    const { fake } = host([{ ...signedIn, connectionStatus: 'needsAttention' }]);
    await screen.findByText(/gemini-2.0-flash · Needs attention/);
    fireEvent.click(screen.getByRole('button', { name: 'Reconnect' }));
    await waitFor(() => expect(fake.argsOf('start_ai_oauth')).toHaveLength(1));
    expect(fake.argsOf('start_ai_oauth')[0]).toEqual({ kind: 'gemini', providerId: 'p1', cloudUrl: 'http://127.0.0.1:8788' });
    expect(fake.argsOf('disconnect_ai_provider')).toHaveLength(0);
  });

  it('sends a permission change with the other one as shown', async () => {
    const { fake } = host([{ ...signedIn, alwaysAllowEditing: true }]);
    fireEvent.click(await screen.findByLabelText('Always allow destructive actions'));
    await waitFor(() => expect(fake.argsOf('save_ai_provider')).toHaveLength(1));
    expect(fake.argsOf('save_ai_provider')[0]).toEqual({
      config: { ...signedIn, alwaysAllowEditing: true, alwaysAllowDestructiveActions: true },
      key: null,
    });
    await waitFor(() => expect((screen.getByLabelText('Always allow destructive actions') as HTMLInputElement).checked).toBe(true));
  });

  it('shows the provider once the browser sign-in completes, and its error when it fails', async () => {
    const { fake, complete } = host();
    fireEvent.click(await screen.findByRole('button', { name: 'Anthropic' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(fake.argsOf('start_ai_oauth')).toEqual([{ kind: 'anthropic', providerId: null, cloudUrl: 'http://127.0.0.1:8788' }]));
    // Still the form: nothing is signed in until the browser part ends.
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
    fake.send('ai-oauth-error', JSON.stringify('OAuth sign-in expired or did not start in this app.'));
    expect((await screen.findByRole('alert')).textContent).toBe('This sign-in has expired or was not started in this app. Choose Sign in again to start a new one.');
    complete({ ...signedIn, kind: 'anthropic', model: 'claude-3-5-haiku-latest' });
    fake.send('ai-oauth-complete', JSON.stringify(signedIn));
    await screen.findByText(/claude-3-5-haiku-latest · Ready/);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('names a failed list and a refused sign-in', async () => {
    installFakeHost({ ai_providers: () => Promise.reject('no'), start_ai_oauth: () => Promise.reject('This AI provider does not support sign-in.') });
    render(<AiSettingsPane backend={createBackend()} />);
    expect((await screen.findByRole('alert')).textContent).toBe('Could not load AI settings. Go to Settings → AI.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('This AI provider does not support sign-in.'));
    expect((screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    'Could not open the sign-in browser: no application could be started to open https://cloud.example/oauth/ai/start?provider=gemini&state=S3cr3tState&code_challenge=Ch4ll3nge',
    'Could not open the sign-in browser: not a valid address: https://cloud.example/oauth/ai/start?provider=gemini&state=S3cr3tState&code_challenge=Ch4ll3nge',
    'Could not complete AI sign-in: the connection was refused for https://cloud.example/oauth/ai/token?state=S3cr3tState',
    'Something else failed at https://cloud.example/oauth/ai/start?state=S3cr3tState&code_challenge=Ch4ll3nge',
  ])('says in words what failed in %s, without the address\'s parameters', (raw) => {
    const text = signInFailureText(raw);
    for (const hidden of ['S3cr3tState', 'Ch4ll3nge', 'state=', 'code_challenge', '?']) expect(text).not.toContain(hidden);
    expect(text.length).toBeGreaterThan(20);
  });

  it('shows a failed sign-in start in words and clears it when another kind is chosen', async () => {
    installFakeHost({
      ai_providers: () => [],
      start_ai_oauth: () =>
        Promise.reject('Could not open the sign-in browser: no application could be started to open https://cloud.example/oauth/ai/start?provider=openai&state=S3cr3tState&code_challenge=Ch4ll3nge'),
    });
    render(<AiSettingsPane backend={createBackend()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Sign in' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(
      'Could not open your web browser to sign in. Make sure a default web browser is set up on this computer, then choose Sign in again.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'OpenAI' }));
    expect(screen.queryByRole('alert')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Gemini' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
