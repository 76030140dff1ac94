import { IntlMessageFormat } from "intl-messageformat";
import { Fragment, createElement, type ReactNode } from "react";
import { intlLocale } from "../lib/intl";
import type { Locale } from "./locales";

export type Messages = { [key: string]: string | Messages };
export type MessageArgs = Record<string, string | number>;
export type TagRenderer = (chunks: ReactNode[]) => ReactNode;

export interface Translator {
  (key: string, args?: MessageArgs): string;
  rich(key: string, args: MessageArgs, tags: Record<string, TagRenderer>): ReactNode[];
}

// Handed to the formatter with every message; no catalog text formats a date itself.
const TIME_ZONE = "Africa/Casablanca";
const zoned = { timeZone: TIME_ZONE };
const FORMATS = {
  date: { short: zoned, medium: zoned, long: zoned, full: zoned },
  time: { short: zoned, medium: zoned, long: zoned, full: zoned },
};

function lookup(messages: Messages, path: string): string | undefined {
  let node: string | Messages | undefined = messages;
  for (const part of path.split(".")) {
    if (node === undefined || typeof node === "string") return undefined;
    node = node[part];
  }
  return typeof node === "string" ? node : undefined;
}

export function createTranslator(messages: Messages, locale: Locale, namespace?: string): Translator {
  const cache = new Map<string, IntlMessageFormat>();

  function format(key: string, values: Record<string, unknown> | undefined): unknown {
    const path = namespace ? `${namespace}.${key}` : key;
    const text = lookup(messages, path);
    if (text === undefined) {
      console.error(`[i18n] missing message: ${path}`);
      return path;
    }
    try {
      let compiled = cache.get(path);
      if (!compiled) {
        compiled = new IntlMessageFormat(text, intlLocale(locale), FORMATS);
        cache.set(path, compiled);
      }
      return compiled.format(values as Record<string, never>);
    } catch (error) {
      console.error(`[i18n] cannot format ${path}:`, error);
      return path;
    }
  }

  const t = ((key: string, args?: MessageArgs) => {
    const out = format(key, args);
    return Array.isArray(out) ? out.join("") : String(out);
  }) as Translator;

  t.rich = (key, args, tags) => {
    const out = format(key, { ...args, ...tags });
    const parts = Array.isArray(out) ? (out as ReactNode[]) : [out as ReactNode];
    return parts.map((part, i) => createElement(Fragment, { key: i }, part));
  };
  return t;
}
