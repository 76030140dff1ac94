import { useEffect, type ReactNode } from "react";
import { AccountFrame } from "../shell/AccountFrame";
import { isAccountPath } from "../shell/navigation";
import { followTheme } from "../shell/theme";
import { DesktopAuthListener } from "./DesktopAuthListener";
import { useRouter } from "../router/router";

/** The frame shared by every page of one locale; app-wide listeners mount here once. */
export function LocaleLayout({ children }: { children: ReactNode }) {
  const { path } = useRouter();
  // The stored theme is applied before the first paint; from then on it follows changes.
  useEffect(() => followTheme(), []);
  return (
    <>
      <DesktopAuthListener />
      {isAccountPath(path) ? <AccountFrame>{children}</AccountFrame> : children}
    </>
  );
}
