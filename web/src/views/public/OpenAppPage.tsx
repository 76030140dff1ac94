import { useEffect, useState } from "react";
import { BUILD_SETTINGS } from "../../config";

const MOBILE = /iphone|ipad|ipod|android/i;
const FALLBACK_AFTER_MS = 2000;

function openApp() {
  const { search, hash } = window.location;
  window.location.href = `quibra://auth/callback${search}${hash}`;
}

// Outside the locale tree: these texts are fixed English, not catalog messages.
export default function OpenAppPage() {
  const [isFallback, setFallback] = useState(false);

  useEffect(() => {
    const { search, hash } = window.location;
    if (!MOBILE.test(navigator.userAgent)) {
      window.location.href = `/auth/callback${search}${hash}`;
      return;
    }
    if (search || hash) openApp();
    const timer = setTimeout(() => setFallback(true), FALLBACK_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);

  return (
    <main className="flex min-h-screen items-center justify-center bg-zinc-50 px-4 dark:bg-zinc-950">
      {isFallback ? (
        <section className="flex w-full max-w-sm flex-col items-center gap-4 rounded-2xl border border-zinc-200 bg-white p-6 text-center shadow-sm dark:border-zinc-800 dark:bg-zinc-900">
          <img src="/icon.svg" alt="Quibra" width="56" height="56" className="size-14" />
          <h1 className="text-2xl font-semibold tracking-tight">Get the Quibra App</h1>
          <p className="text-sm text-zinc-600 dark:text-zinc-400">
            Download Quibra to sign in and start tracking your expenses by voice.
          </p>
          <a
            href={BUILD_SETTINGS.storePage}
            className="inline-flex h-11 w-full items-center justify-center rounded-lg bg-zinc-900 px-4 text-sm font-medium text-white dark:bg-white dark:text-zinc-900"
          >
            Download on the App Store
          </a>
          <p className="text-sm text-zinc-500">Already have the app?</p>
          <button
            type="button"
            onClick={openApp}
            className="inline-flex h-11 w-full items-center justify-center rounded-lg border border-zinc-200 px-4 text-sm font-medium dark:border-zinc-700"
          >
            Try opening again
          </button>
        </section>
      ) : (
        <div className="flex flex-col items-center gap-3 text-zinc-600 dark:text-zinc-400" role="status">
          <span
            aria-hidden="true"
            className="size-8 animate-spin rounded-full border-2 border-current border-t-transparent"
          />
          <p>Opening Quibra...</p>
        </div>
      )}
    </main>
  );
}
