import { Link } from "../../app/router";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { direction } from "../../i18n/locales";
import { SimplePage } from "../../ui/SimplePage";

export default function SignInPage() {
  const t = useTranslations("signIn");
  const isRtl = direction(useLocale()) === "rtl";
  return (
    <SimplePage title={t("title")}>
      <p className="text-zinc-600 dark:text-zinc-300">{t("subtitle")}</p>
      <Link href="/" className="text-sm underline-offset-4 hover:underline">
        {isRtl ? "→" : "←"} {t("backToHome")}
      </Link>
    </SimplePage>
  );
}
