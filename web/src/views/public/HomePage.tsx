import { useTranslations } from "../../i18n/I18nProvider";
import { NavLinks, SimplePage } from "../../ui/SimplePage";

export default function PublicHomePage() {
  const t = useTranslations("home");
  const nav = useTranslations("nav");
  const footer = useTranslations("footer");
  return (
    <SimplePage title={`${t("titleStart")} ${t("titleAccent")}`}>
      <p className="text-lg text-zinc-600 dark:text-zinc-300">
        {t.rich("description", {}, { bold: (chunks) => <strong>{chunks}</strong> })}
      </p>
      <NavLinks
        links={[
          { href: "/sign-in", label: nav("signIn") },
          { href: "/support", label: footer("support") },
          { href: "/privacy", label: footer("privacy") },
          { href: "/terms", label: footer("terms") },
        ]}
      />
    </SimplePage>
  );
}
