// The native side's declaration of its commands (generated/nativeCommands.ts, which types the
// adapter's table and its methods) against the one the native build writes from its command
// table and record declarations (<build>/native-commands.ts). That the table agrees with the
// declaration is the type check's (commandTable.typecheck.ts).
import { describe, expect, it } from 'vitest';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { commandTable } from './commandTable';

const buildDir = resolve(process.env.NORVI_BUILD_DIR ?? join(process.cwd(), '..', 'build'));
const written = join(buildDir, 'native-commands.ts');
const checkedIn = join(process.cwd(), 'src', 'native', 'generated', 'nativeCommands.ts');

describe('the native command declaration', () => {
  it('is the one the native build writes', () => {
    expect(existsSync(written), `${written} is written by the native build`).toBe(true);
    const same = readFileSync(checkedIn, 'utf8') === readFileSync(written, 'utf8');
    expect(same, `the commands or records changed: cmake --build ${buildDir} --target norvi_ui_commands`).toBe(true);
  });

  it('gives defaults only for keys the method sends', () => {
    for (const entry of Object.values(commandTable) as { keys?: readonly string[]; defaults?: Record<string, unknown> }[])
      for (const key of Object.keys(entry.defaults ?? {})) expect(entry.keys).toContain(key);
  });
});
