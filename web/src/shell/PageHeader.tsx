import type { ReactNode } from "react";
import { Separator } from "../ui/Separator";
import { SidebarTrigger, useOptionalSidebar } from "../ui/Sidebar";
import { useControlLabels } from "./labels";

/** The header row of every signed-in view: on narrow windows the sidebar button, then the title. */
export function PageHeader({ title, children }: { title: string; children?: ReactNode }) {
  const isNarrow = useOptionalSidebar()?.isNarrow ?? false;
  const labels = useControlLabels();
  return (
    <header className="mb-6 flex min-h-9 items-center gap-3">
      {isNarrow && (
        <>
          <SidebarTrigger label={labels.toggleSidebar} className="-ms-1" />
          <Separator orientation="vertical" className="h-5" />
        </>
      )}
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
      {children}
    </header>
  );
}
