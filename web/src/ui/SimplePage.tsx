import type { ReactNode } from "react";
import { Link } from "../router/router";

/** A titled page body; views that have not grown their own layout yet use it. */
export function SimplePage({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <main className="mx-auto flex min-h-screen max-w-3xl flex-col gap-4 px-6 py-12">
      <h1 className="text-3xl font-semibold tracking-tight">{title}</h1>
      {children}
    </main>
  );
}

export function NavLinks({ links }: { links: readonly { href: string; label: string }[] }) {
  return (
    <nav className="flex flex-wrap gap-4 text-sm text-zinc-600 dark:text-zinc-400">
      {links.map((l) => (
        <Link key={l.href} href={l.href} className="underline-offset-4 hover:underline">
          {l.label}
        </Link>
      ))}
    </nav>
  );
}
