import { Check, ChevronDown } from "lucide-react";
import { useLocale } from "../../i18n/I18nProvider";
import { LOCALES } from "../../i18n/locales";
import { useRouter } from "../../router/router";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/DropdownMenu";

/** The same page in another locale; the switch replaces the current history entry. */
export function LanguageMenu() {
  const locale = useLocale();
  const { path, search, navigate } = useRouter();
  const current = LOCALES.find((l) => l.code === locale) ?? { code: locale, name: locale, flag: "", isRtl: false };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" className="px-2" aria-label={current.name} data-language-menu="">
          <span aria-hidden="true">{current.flag}</span>
          <span className="hidden lg:inline">{current.name}</span>
          <ChevronDown aria-hidden="true" className="opacity-60" />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="min-w-40">
        {LOCALES.map((l) => {
          const isCurrent = l.code === locale;
          return (
            <DropdownMenuItem
              key={l.code}
              lang={l.code}
              dir={l.isRtl ? "rtl" : "ltr"}
              aria-current={isCurrent ? "true" : undefined}
              className={cn(isCurrent && "bg-zinc-100 font-medium dark:bg-zinc-800")}
              onSelect={() => {
                if (!isCurrent) navigate(path + search, { locale: l.code, replace: true });
              }}
            >
              <span aria-hidden="true">{l.flag}</span>
              <span className="flex-1">{l.name}</span>
              {isCurrent && <Check aria-hidden="true" />}
            </DropdownMenuItem>
          );
        })}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
