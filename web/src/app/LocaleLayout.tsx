import type { ReactNode } from "react";

/** The frame shared by every page of one locale; app-wide listeners mount here once. */
export function LocaleLayout({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
