import { createElement, type CSSProperties } from "react";
import { resolveIcon } from "./icons";

/** The icon of a stored symbol name (of a category or a wallet); the tag icon for an unknown one. */
export function SymbolIcon({
  name,
  className,
  style,
}: {
  name: string | null | undefined;
  className?: string;
  style?: CSSProperties;
}) {
  return createElement(resolveIcon(name), { className, style, "aria-hidden": true });
}
