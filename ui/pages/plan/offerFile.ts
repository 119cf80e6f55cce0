// Hands a generated text to the browser (or the desktop web view) as a file download.

export function offerTextFile(body: string, type: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([body], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.rel = 'noopener';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The download reads the blob after the click returns; a slow start must still find it.
  setTimeout(() => URL.revokeObjectURL(url), 30_000);
}
