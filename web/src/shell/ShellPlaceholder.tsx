// What the signed-in area shows before it knows whether there is a session. Drawn on the server
// too, so it must stay free of anything that reads the browser.

function Bar({ className }: { className: string }) {
  return <div className={`animate-pulse rounded-md bg-zinc-200 dark:bg-zinc-800 ${className}`} />;
}

export function ShellPlaceholder() {
  return (
    <div className="flex min-h-svh w-full" aria-busy="true" data-shell="placeholder">
      <div className="hidden w-64 shrink-0 flex-col gap-3 border-e border-zinc-200 bg-zinc-50 p-4 md:flex dark:border-zinc-800 dark:bg-zinc-900">
        <Bar className="h-6 w-24" />
        <Bar className="h-8 w-full" />
        <Bar className="h-8 w-full" />
      </div>
      <div className="mx-auto flex w-full max-w-5xl flex-col gap-6 p-6 md:p-8">
        <Bar className="h-8 w-48" />
        <div className="grid gap-4 md:grid-cols-3">
          <Bar className="h-32" />
          <Bar className="h-32" />
          <Bar className="h-32" />
        </div>
      </div>
    </div>
  );
}
