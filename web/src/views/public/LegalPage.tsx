import type { ReactNode } from "react";
import type { Translator } from "../../i18n/translator";
import { MailLink } from "./MailLink";
import { MAIL_LINK, PageTitle, ProseColumn, ProseSection } from "./Prose";
import { PublicPage } from "./PublicPage";

/** A heading over one paragraph: the catalog's `<name>Title` and `<name>Text`. */
export function TextSection({ t, name }: { t: Translator; name: string }) {
  return (
    <ProseSection title={t(`${name}Title`)}>
      <p>{t(`${name}Text`)}</p>
    </ProseSection>
  );
}

/** The privacy policy or the terms: title, date, the sections, and how to reach us last. */
export function LegalPage({ t, page, children }: { t: Translator; page: "privacy" | "terms"; children: ReactNode }) {
  return (
    <PublicPage footerCurrent={page}>
      <ProseColumn>
        <PageTitle title={t("title")} lead={t("lastUpdated")} />
        {children}
        <ProseSection title={t("contactTitle")}>
          <p>
            {t("contactText")} <MailLink className={MAIL_LINK} />
          </p>
        </ProseSection>
      </ProseColumn>
    </PublicPage>
  );
}
