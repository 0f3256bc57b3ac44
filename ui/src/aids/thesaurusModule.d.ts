// The thesaurus table that the build makes from the WordNet database, and WordNet's lists of
// irregular forms by part of speech.
declare module 'virtual:thesaurus-en-us' {
  const table: Record<string, { definition: string; synonyms: string[] }[]>;
  export default table;
  export const exceptions: Record<'noun' | 'verb' | 'adj' | 'adv', Record<string, string[]>>;
}
