import { VisuallyHidden } from "radix-ui";
import type { ReactNode } from "react";
import { Sheet, SheetContent, SheetTitle } from "./Sheet";

/** The side column as a drawer on narrow windows. */
export default function SidebarDrawer({
  label,
  isOpen,
  onOpenChange,
  children,
}: {
  label: string;
  isOpen: boolean;
  onOpenChange: (isOpen: boolean) => void;
  children: ReactNode;
}) {
  return (
    <Sheet open={isOpen} onOpenChange={onOpenChange}>
      <SheetContent
        data-sidebar="drawer"
        data-state="expanded"
        className="group/sidebar w-72 text-base"
        aria-describedby={undefined}
        onCloseAutoFocus={(event) => {
          // The drawer has no trigger of its own; focus goes back to the header's button.
          const trigger = document.querySelector<HTMLElement>('[data-sidebar="trigger"]');
          if (trigger) {
            event.preventDefault();
            trigger.focus();
          }
        }}
        onOpenAutoFocus={(event) => {
          // Start on the current entry rather than on the first button of the drawer.
          const current = (event.currentTarget as HTMLElement | null)?.querySelector<HTMLElement>(
            '[aria-current="page"]',
          );
          if (current) {
            event.preventDefault();
            current.focus();
          }
        }}
      >
        <VisuallyHidden.Root asChild>
          <SheetTitle>{label}</SheetTitle>
        </VisuallyHidden.Root>
        {children}
      </SheetContent>
    </Sheet>
  );
}
