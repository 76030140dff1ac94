import { ArrowDown, ArrowUp, Search, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import type { Currency, UserSettings } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatNumber } from "../../lib/intl";
import { useControlLabels } from "../../shell/labels";
import { Badge } from "../../ui/Badge";
import { SettingsCard } from "./SettingsCard";
import { Button } from "../../ui/Button";
import { cn, FOCUS_RING, USER_TEXT } from "../../ui/cn";
import { Input } from "../../ui/Input";
import { appendCode, availableGroups, moveCode, removeCode } from "./currencies";
import { updateSettings } from "./writes";

function CurrencyText({ row }: { row: Currency }) {
  return (
    <span className="flex min-w-0 items-baseline gap-1.5">
      <span className="shrink-0 font-medium">{row.code}</span>
      <span className={cn(USER_TEXT, "min-w-0 text-zinc-500 dark:text-zinc-400")}>
        {row.symbol} — {row.display_name}
      </span>
    </span>
  );
}

function GroupHeading({ children }: { children: ReactNode }) {
  return (
    <h3 className="px-1 pt-2 pb-1 text-xs font-semibold tracking-wide text-zinc-500 uppercase dark:text-zinc-400">
      {children}
    </h3>
  );
}

export function CurrenciesTab({ settings, currencies }: { settings: UserSettings; currencies: Currency[] }) {
  const t = useTranslations("account.settings.currencies");
  const locale = useLocale();
  const tRemove = useTranslations("account.voiceExpense");
  const labels = useControlLabels();
  const target = useWriteTarget();
  // Kept by the tab from here on; later reads of the row do not reset it.
  const [list, setList] = useState<string[]>(() => settings.enabled_currencies ?? []);
  const [search, setSearch] = useState("");

  const change = (next: string[]) => {
    setList(next);
    void updateSettings(target, settings.user_id, { enabled_currencies: next });
  };

  const byCode = new Map(currencies.map((c) => [c.code, c]));
  const groups = availableGroups(currencies, list, search);

  return (
    <SettingsCard title={t("title")} description={t("description")}>
      {list.length > 0 && (
        <section data-section="selected">
          <GroupHeading>
            {t("selected")} ({formatNumber(list.length, locale)})
          </GroupHeading>
          <ul className="flex flex-col gap-1">
            {list.map((code, index) => {
              const row = byCode.get(code);
              if (!row) return null;
              return (
                <li
                  key={`${index}:${code}`}
                  data-code={code}
                  className="flex items-center gap-2 rounded-md border border-zinc-200 px-3 py-1.5 text-sm dark:border-zinc-800"
                >
                  <CurrencyText row={row} />
                  {index === 0 && <Badge className="shrink-0">{t("main")}</Badge>}
                  <span className="ms-auto flex shrink-0 items-center">
                    <Button
                      variant="ghost"
                      size="icon-sm"
                      aria-label={`${labels.moveUp} ${code}`}
                      disabled={index === 0}
                      onClick={() => change(moveCode(list, index, -1))}
                    >
                      <ArrowUp />
                    </Button>
                    <Button
                      variant="ghost"
                      size="icon-sm"
                      aria-label={`${labels.moveDown} ${code}`}
                      disabled={index === list.length - 1}
                      onClick={() => change(moveCode(list, index, 1))}
                    >
                      <ArrowDown />
                    </Button>
                    <Button
                      variant="ghost"
                      size="icon-sm"
                      aria-label={`${tRemove("remove")} ${code}`}
                      onClick={() => change(removeCode(list, code))}
                    >
                      <X />
                    </Button>
                  </span>
                </li>
              );
            })}
          </ul>
        </section>
      )}
      <div className="relative">
        <Search
          className="pointer-events-none absolute start-3 top-1/2 size-4 -translate-y-1/2 text-zinc-400"
          aria-hidden
        />
        <Input
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder={t("searchPlaceholder")}
          aria-label={t("searchPlaceholder")}
          className="ps-9"
        />
      </div>
      <div
        className="max-h-80 overflow-y-auto rounded-md border border-zinc-200 p-1 dark:border-zinc-800"
        data-section="available"
      >
        {(
          [
            ["popular", groups.popular],
            ["all", groups.all],
          ] as const
        ).map(
          ([name, rows]) =>
            rows.length > 0 && (
              <section key={name} data-group={name}>
                <GroupHeading>{t(name)}</GroupHeading>
                <ul>
                  {rows.map((row) => (
                    <li key={row.code}>
                      <button
                        type="button"
                        data-code={row.code}
                        onClick={() => change(appendCode(list, row.code))}
                        className={cn(
                          "flex w-full items-center rounded-md px-2 py-1.5 text-start text-sm hover:bg-zinc-100 dark:hover:bg-zinc-800",
                          FOCUS_RING,
                        )}
                      >
                        <CurrencyText row={row} />
                      </button>
                    </li>
                  ))}
                </ul>
              </section>
            ),
        )}
      </div>
    </SettingsCard>
  );
}
