import { useEffect, useState, type ComponentType, type ReactNode } from "react";
import { ShellPlaceholder } from "./ShellPlaceholder";

type Shell = ComponentType<{ children: ReactNode }>;

// The shell and its toolkit load only on signed-in pages, so public pages stay lean.
let loadedShell: Shell | null = null;
const loadShell = () =>
  import("./AccountShell").then((m) => {
    loadedShell = m.default;
    return m.default;
  });

/** Frames a signed-in view; the placeholder stands in until the shell has loaded. */
export function AccountFrame({ children }: { children: ReactNode }) {
  const [shell, setShell] = useState<{ Shell: Shell } | null>(() => (loadedShell ? { Shell: loadedShell } : null));
  useEffect(() => {
    if (!loadedShell) void loadShell().then((Shell) => setShell({ Shell }));
  }, []);
  if (!shell) return <ShellPlaceholder />;
  return <shell.Shell>{children}</shell.Shell>;
}
