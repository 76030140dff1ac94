import type { ReactNode } from "react";
import { cn } from "../../ui/cn";

/** The title block of a text page. */
export function PageTitle({ title, lead }: { title: string; lead: string }) {
  return (
    <header className="flex flex-col gap-3">
      <h1 className="text-3xl font-bold tracking-tight sm:text-4xl">{title}</h1>
      <p className="text-zinc-600 dark:text-zinc-300">{lead}</p>
    </header>
  );
}

/** One titled section of a text page. */
export function ProseSection({ title, children, id }: { title: string; children: ReactNode; id?: string }) {
  return (
    <section id={id} className="flex flex-col gap-3">
      <h2 className="text-xl font-semibold tracking-tight">{title}</h2>
      <div className="flex flex-col gap-3 leading-relaxed text-zinc-700 dark:text-zinc-300">{children}</div>
    </section>
  );
}

export function BulletList({ items, isNumbered }: { items: ReactNode[]; isNumbered?: boolean }) {
  const Tag = isNumbered ? "ol" : "ul";
  return (
    <Tag className={cn("flex flex-col gap-1.5 ps-6", isNumbered ? "list-decimal" : "list-disc")}>
      {items.map((item, i) => (
        <li key={i}>{item}</li>
      ))}
    </Tag>
  );
}

/** The column of a text page. */
export function ProseColumn({ children }: { children: ReactNode }) {
  return <div className="mx-auto flex w-full max-w-3xl flex-col gap-10 px-4 py-12 sm:px-6 sm:py-16">{children}</div>;
}

export const MAIL_LINK = "font-medium text-emerald-700 underline underline-offset-4 dark:text-emerald-400";

/** 1 to count: the numbers in keys such as `howWeUse1`. */
export const range = (count: number) => Array.from({ length: count }, (_, i) => i + 1);
