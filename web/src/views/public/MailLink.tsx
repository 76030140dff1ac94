import type { MouseEvent } from "react";
import { isDesktopHost, openExternal } from "../../backend/client";
import { cn, FOCUS_RING } from "../../ui/cn";
import { SUPPORT_ADDRESS } from "./site";

/** A new e-mail to the support address; inside the desktop app the system's mail program opens it. */
export function MailLink({ className, children }: { className?: string; children?: string }) {
  const href = `mailto:${SUPPORT_ADDRESS}`;
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!isDesktopHost()) return;
    event.preventDefault();
    openExternal(href);
  };
  return (
    <a href={href} onClick={onClick} className={cn("rounded-sm", FOCUS_RING, className)}>
      {children ?? SUPPORT_ADDRESS}
    </a>
  );
}
