import { Copy, Eye, EyeOff, RefreshCw } from "lucide-react";
import { useState } from "react";
import { QUERIES } from "../../backend/queries";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { Button } from "../../ui/Button";
import { StatusMessage, type Status } from "./StatusMessage";
import { rotateSecret } from "./writes";

/** The secret that signs the reports: hidden until asked, copyable, and replaceable. */
export function SigningSecret({ userId }: { userId: string }) {
  const t = useTranslations("account.integrations");
  const target = useWriteTarget();
  const entry = useQuery(QUERIES.webhookSecret(userId));
  const [isShown, setIsShown] = useState(false);
  const [isRotating, setIsRotating] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  const secret = entry.data?.secret ?? null;

  const copy = async () => {
    if (!secret) return;
    try {
      await navigator.clipboard.writeText(secret);
      setStatus({ isError: false, text: t("secretCopied") });
    } catch {
      setStatus({ isError: true, text: t("copyFailed") });
    }
  };

  const rotate = async () => {
    if (isRotating) return;
    setStatus(null);
    setIsRotating(true);
    const isRotated = await rotateSecret(target);
    setIsRotating(false);
    setStatus({ isError: !isRotated, text: t(isRotated ? "secretRotated" : "rotateError") });
  };

  return (
    <section aria-labelledby="webhook-secret-label" className="flex flex-col gap-2">
      <h3 id="webhook-secret-label" className="text-sm font-medium">
        {t("secretLabel")}
      </h3>
      <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("secretDescription")}</p>
      <div className="flex flex-wrap items-center gap-2">
        <code
          dir="ltr"
          data-testid="webhook-secret"
          className="min-w-0 flex-1 truncate rounded-md bg-zinc-100 px-3 py-2 font-mono text-xs dark:bg-zinc-800"
        >
          {secret === null
            ? entry.status === "pending"
              ? "…"
              : t("secretUnavailable")
            : isShown
              ? secret
              : `whsec_${"•".repeat(24)}`}
        </code>
        <Button
          variant="outline"
          size="icon"
          aria-label={t(isShown ? "hideSecret" : "showSecret")}
          aria-pressed={isShown}
          disabled={!secret}
          onClick={() => setIsShown((shown) => !shown)}
        >
          {isShown ? <EyeOff /> : <Eye />}
        </Button>
        <Button variant="outline" size="icon" aria-label={t("copySecret")} disabled={!secret} onClick={copy}>
          <Copy />
        </Button>
        <Button variant="outline" onClick={rotate} disabled={isRotating}>
          <RefreshCw aria-hidden />
          {isRotating ? t("rotatingSecret") : t("rotateSecret")}
        </Button>
      </div>
      <StatusMessage status={status} />
    </section>
  );
}
