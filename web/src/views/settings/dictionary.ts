// The custom-word list: trimmed, non-blank, no exact duplicates, in the order added.

/** The list with the typed word appended, or null when nothing is to be added. */
export function addWord(words: readonly string[], typed: string): string[] | null {
  const word = typed.trim();
  if (word === "" || words.includes(word)) return null;
  return [...words, word];
}

/** Drops every entry equal to the word. */
export function removeWord(words: readonly string[], word: string): string[] {
  return words.filter((w) => w !== word);
}
