import { useTranslations } from "../../i18n/I18nProvider";
import { MailLink } from "./MailLink";
import { MAIL_LINK, PageTitle, ProseColumn, ProseSection } from "./Prose";
import { PublicPage } from "./PublicPage";
import { SupportForm } from "./SupportForm";

const QUESTIONS = [1, 3, 4] as const;

export default function SupportPage() {
  const t = useTranslations("support");
  return (
    <PublicPage navCurrent="support">
      <ProseColumn>
        <PageTitle title={t("title")} lead={t("subtitle")} />
        <ProseSection title={t("contactTitle")}>
          <p>
            {t("contactText")} <MailLink className={MAIL_LINK} />
          </p>
          <SupportForm />
        </ProseSection>
        <ProseSection title={t("faqTitle")}>
          {QUESTIONS.map((k) => (
            <div key={k} className="flex flex-col gap-1">
              <h3 className="font-semibold text-zinc-950 dark:text-white">{t(`faq${k}Question`)}</h3>
              <p>{t(`faq${k}Answer`)}</p>
            </div>
          ))}
        </ProseSection>
        <ProseSection title={t("deleteAccountTitle")}>
          <p>
            {t("deleteAccountText")} <MailLink className={MAIL_LINK} />.
          </p>
        </ProseSection>
        <ProseSection title={t("responseTimeTitle")}>
          <p>{t("responseTimeText")}</p>
        </ProseSection>
      </ProseColumn>
    </PublicPage>
  );
}
