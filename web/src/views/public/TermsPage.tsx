import { useTranslations } from "../../i18n/I18nProvider";
import { LegalPage, TextSection } from "./LegalPage";
import { BulletList, ProseSection, range } from "./Prose";

export default function TermsPage() {
  const t = useTranslations("terms");
  const section = (name: string) => <TextSection t={t} name={name} />;
  const listSection = (name: string, count: number) => (
    <ProseSection title={t(`${name}Title`)}>
      <p>{t(`${name}Intro`)}</p>
      <BulletList items={range(count).map((k) => t(`${name}${k}`))} />
    </ProseSection>
  );
  return (
    <LegalPage t={t} page="terms">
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
    </LegalPage>
  );
}
