// Apart from the file import so that a search does not load the CSV parser.

/** Case-, accent- and (for Arabic) vowel-mark-insensitive form of a name or search text. */
export function foldText(text: string): string {
  // Decomposing plain ASCII changes nothing, and most texts are: a search folds a whole list.
  const bare = NOT_ASCII.test(text) ? text.normalize("NFKD").replace(/[\p{M}\u0640]/gu, "") : text;
  return bare.toLowerCase().replace(/\s+/g, " ").trim();
}

const NOT_ASCII = /[\u0080-\uffff]/;
