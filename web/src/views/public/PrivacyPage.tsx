import { useTranslations } from "../../i18n/I18nProvider";
import { LegalPage, TextSection } from "./LegalPage";
import { BulletList, ProseSection, range } from "./Prose";

const COLLECTED = ["expenseData", "voiceRecordings", "accountInfo", "usageAnalytics"] as const;
// Service names are proper names, the same in every language.
const SERVICES = [
  ["Supabase", "thirdPartySupabase"],
  ["Groq", "thirdPartyGroq"],
] as const;

export default function PrivacyPage() {
  const t = useTranslations("privacy");
  const section = (name: string) => <TextSection t={t} name={name} />;
  return (
    <LegalPage t={t} page="privacy">
      {section("overview")}
      <ProseSection title={t("dataWeCollectTitle")}>
        {COLLECTED.map((name) => (
          <div key={name} className="flex flex-col gap-1">
            <h3 className="font-semibold text-zinc-950 dark:text-white">{t(`${name}Title`)}</h3>
            <p>{t(`${name}Text`)}</p>
          </div>
        ))}
      </ProseSection>
      <ProseSection title={t("howWeUseTitle")}>
        <BulletList items={range(5).map((k) => t(`howWeUse${k}`))} />
      </ProseSection>
      <ProseSection title={t("thirdPartyTitle")}>
        <p>{t("thirdPartyIntro")}</p>
        <BulletList
          items={SERVICES.map(([name, key]) => (
            <>
              <strong className="font-semibold text-zinc-950 dark:text-white">{name}</strong> - {t(key)}
            </>
          ))}
        />
        <p>{t("thirdPartyOutro")}</p>
      </ProseSection>
      {section("dataSecurity")}
      {section("dataRetention")}
      <ProseSection title={t("yourRightsTitle")}>
        <p>{t("yourRightsIntro")}</p>
        <BulletList items={range(4).map((k) => t(`yourRights${k}`))} />
      </ProseSection>
      {section("childrensPrivacy")}
      {section("changesToPolicy")}
    </LegalPage>
  );
}
