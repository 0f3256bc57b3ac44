import { type ClassValue, clsx } from 'clsx';
import { twMerge } from 'tailwind-merge';

/** Joins class values; of two utility classes that set the same property, the later wins. */
export function mergeClassNames(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
