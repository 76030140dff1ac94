import type { ReactNode } from "react";
import { Footer } from "./Footer";
import { Navbar } from "./Navbar";
import type { Section } from "./site";

/** A public page between the fixed navigation bar and the footer. */
export function PublicPage({
  navCurrent,
  footerCurrent,
  children,
}: {
  navCurrent?: Section | "support";
  footerCurrent?: "privacy" | "terms";
  children: ReactNode;
}) {
  return (
    <div className="flex min-h-screen flex-col">
      <Navbar current={navCurrent} />
      <main className="flex-1 pt-16">{children}</main>
      <Footer current={footerCurrent} />
    </div>
  );
}
