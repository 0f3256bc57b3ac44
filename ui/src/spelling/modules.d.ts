// Types of the modules the spelling checks load: the spell checker and the dictionary files.
declare module 'nspell' {
  interface SpellChecker {
    correct(word: string): boolean;
    suggest(word: string): string[];
    add(word: string): SpellChecker;
    remove(word: string): SpellChecker;
  }
  export default function nspell(aff: string, dic: string): SpellChecker;
}

declare module '*?url' {
  const url: string;
  export default url;
}
