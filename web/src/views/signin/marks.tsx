// Drawn for this view: the providers' marks, the envelope and the spinner.

export function GoogleMark() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" strokeWidth="3.6">
      <path d="M18.13 6.86A8 8 0 0 0 5.07 8" stroke="#EA4335" />
      <path d="M5.07 8a8 8 0 0 0 0 8" stroke="#FBBC05" />
      <path d="M5.07 16a8 8 0 0 0 13.86 0" stroke="#34A853" />
      <path d="M18.93 16A8 8 0 0 0 20 12h-8" stroke="#4285F4" />
    </svg>
  );
}

export function AppleMark() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="currentColor">
      <path d="M12 7.5C10.5 6.5 7 6.8 6 10c-1 3.5 1.5 9.5 3.5 9.5 1.2 0 1.5-.5 2.5-.5s1.3.5 2.5.5c1.5 0 3-3 3.5-4.5-1.5-.7-2.2-2-2.2-3.2s.7-2.2 1.6-2.7C16.5 7.6 14 6.8 12 7.5Z" />
      <path d="M12.2 6.6c0-1.6 1.2-2.8 2.8-3 0 1.6-1.2 2.9-2.8 3Z" />
    </svg>
  );
}

export function EnvelopePicture() {
  return (
    <svg
      viewBox="0 0 48 48"
      width="48"
      height="48"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="2.5"
      strokeLinejoin="round"
    >
      <rect x="6" y="11" width="36" height="26" rx="4" />
      <path d="m7 13 17 13 17-13" />
    </svg>
  );
}

export function Spinner() {
  return (
    <span
      aria-hidden="true"
      className="size-4 animate-spin rounded-full border-2 border-current border-t-transparent"
    />
  );
}
