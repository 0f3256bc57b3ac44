// The thesaurus table that the build makes from the WordNet database.
declare module 'virtual:thesaurus-en-us' {
  const table: Record<string, { definition: string; synonyms: string[] }[]>;
  export default table;
}
