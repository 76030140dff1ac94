// Hands a file made in the page to the ordinary download of whatever shows the page: a browser
// saves it as it does any download; the desktop host puts it in the download folder.

export function downloadFile(name: string, type: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // The download reads the blob after the click returns; freeing it at once can cut it off.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
