import { useTranslations } from "../../i18n/I18nProvider";
import { MailLink } from "./MailLink";
import { BulletList, MAIL_LINK, PageTitle, ProseColumn, ProseSection } from "./Prose";
import { PublicPage } from "./PublicPage";

export default function DeleteAccountPage() {
  const t = useTranslations("deleteAccount");
  return (
    <PublicPage>
      <ProseColumn>
        <PageTitle title={t("title")} lead={t("intro")} />
        <ProseSection title={t("inAppTitle")}>
          <BulletList isNumbered items={[t("step1"), t("step2"), t("step3"), t("step4")]} />
        </ProseSection>
        <ProseSection title={t("altTitle")}>
          <p>
            {t("altText")} <MailLink className={MAIL_LINK} />
          </p>
        </ProseSection>
        <ProseSection title={t("effectTitle")}>
          <BulletList items={[t("effect1"), t("effect2"), t("effect3")]} />
        </ProseSection>
        <ProseSection title={t("retentionTitle")}>
          <p>{t("retentionText")}</p>
        </ProseSection>
      </ProseColumn>
    </PublicPage>
  );
}
