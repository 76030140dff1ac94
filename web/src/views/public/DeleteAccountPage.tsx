import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function DeleteAccountPage() {
  const t = useTranslations("deleteAccount");
  return <SimplePage title={t("title")} />;
}
