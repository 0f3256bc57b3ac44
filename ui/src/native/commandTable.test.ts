// The adapter's table against the command registry of the native build (the list that
// build/command-keys.json holds, written by the build from the registry itself).
import { describe, expect, it } from 'vitest';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { commandTable, keysSentButUnread } from './commandTable';

interface Listed {
  name: string;
  kind: string;
  keys: string[] | null;
}

const buildDir = resolve(process.env.NORVI_BUILD_DIR ?? join(process.cwd(), '..', 'build'));
const listing = join(buildDir, 'command-keys.json');

describe('the command table', () => {
  it('finds the registry listing of the native build', () => {
    expect(existsSync(listing), `${listing} is written by the native build`).toBe(true);
  });

  const registry: Map<string, Listed> = existsSync(listing)
    ? new Map((JSON.parse(readFileSync(listing, 'utf8')).commands as Listed[]).map((c) => [c.name, c]))
    : new Map();

  it.each(Object.entries(commandTable))('%s names a registered command and sends the keys it reads', (_, entry) => {
    const listed = registry.get(entry.command);
    expect(listed, `${entry.command} is registered`).toBeDefined();
    if (listed?.keys == null) return; // not built yet: it reads no arguments
    const unread = keysSentButUnread[entry.command] ?? [];
    const sent = (entry.keys ?? []).filter((key) => !unread.includes(key));
    expect([...sent].sort()).toEqual([...listed.keys].sort());
  });

  it('gives defaults only for keys the method sends', () => {
    for (const entry of Object.values(commandTable) as { keys?: readonly string[]; defaults?: Record<string, unknown> }[])
      for (const key of Object.keys(entry.defaults ?? {})) expect(entry.keys).toContain(key);
  });
});
