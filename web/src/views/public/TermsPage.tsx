import { useTranslations } from "../../i18n/I18nProvider";
import { MailLink } from "./MailLink";
import { BulletList, MAIL_LINK, PageTitle, ProseColumn, ProseSection, range } from "./Prose";
import { PublicPage } from "./PublicPage";



export default function TermsPage() {
  const t = useTranslations("terms");
  const section = (name: string) => (
    <ProseSection title={t(`${name}Title`)}>
      <p>{t(`${name}Text`)}</p>
    </ProseSection>
  );
  const listSection = (name: string, count: number) => (
    <ProseSection title={t(`${name}Title`)}>
      <p>{t(`${name}Intro`)}</p>
      <BulletList items={range(count).map((k) => t(`${name}${k}`))} />
    </ProseSection>
  );
  return (
    <PublicPage footerCurrent="terms">
      <ProseColumn>
        <PageTitle title={t("title")} lead={t("lastUpdated")} />
        {section("agreement")}
        {section("description")}
        {listSection("userAccounts", 3)}
        {listSection("acceptableUse", 6)}
        {section("ip")}
        {section("yourContent")}
        {section("disclaimer")}
        {section("liability")}
        {section("termination")}
        {section("changesToTerms")}
        {section("governingLaw")}
        <ProseSection title={t("contactTitle")}>
          <p>
            {t("contactText")} <MailLink className={MAIL_LINK} />
          </p>
        </ProseSection>
      </ProseColumn>
    </PublicPage>
  );
}
