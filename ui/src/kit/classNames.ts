import { type ClassValue, clsx } from 'clsx';
import { twMerge } from 'tailwind-merge';

/** Joins class values; of two utility classes that set the same property, the later wins. */
export function mergeClassNames(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}

/**
 * A base list whose classes each set a property of their own, with the class values a caller
 * adds: the same string mergeClassNames gives, but with nothing added the base is the answer
 * as it stands, so that drawing it never builds the merger's table (the first merge builds it,
 * which a window's first page would otherwise pay for).
 */
export function withClassNames(base: string, ...added: ClassValue[]): string {
  const extra = clsx(added);
  return extra === '' ? base : twMerge(base, extra);
}

/**
 * Builds the merger's table (its first merge does), as a setup for an idle moment: the kit's lists
 * that need no merging leave it unbuilt on the first page, and the views drawn next merge.
 */
export function warmClassNameMerger(): void {
  twMerge('');
}
