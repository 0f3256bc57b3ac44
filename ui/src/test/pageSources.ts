// The page's own source files (its components, not their tests), by their path under ui/src: for
// the tests that hold every room to a rule by reading what it draws.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export function pageSources(endings: readonly string[] = ['.tsx']): Record<string, string> {
  const root = join(__dirname, '..');
  return Object.fromEntries(
    (readdirSync(root, { recursive: true }) as string[])
      .filter((file) => endings.some((ending) => file.endsWith(ending)) && !/\.test\.tsx?$/.test(file) && !file.startsWith('test/'))
      .map((file) => [file, readFileSync(join(root, file), 'utf8')]),
  );
}
