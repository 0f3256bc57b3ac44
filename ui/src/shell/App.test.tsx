import { afterEach, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { App } from './App';
import { resetBridgeForTests } from './bridge';
import { installFakeHost } from '../test/fakeHost';

afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
});

it('shows the product name and version answered by app_info', async () => {
  installFakeHost({ app_info: () => ({ name: 'Norvi', version: '2026.1.12' }) });
  render(<App />);
  expect(await screen.findByText('Version 2026.1.12')).toBeTruthy();
  expect(screen.getByTestId('product-name').textContent).toBe('Norvi');
});

it('shows the native error text when app_info fails', async () => {
  installFakeHost({});
  render(<App />);
  expect((await screen.findByRole('alert')).textContent).toBe('Command app_info not found');
});
