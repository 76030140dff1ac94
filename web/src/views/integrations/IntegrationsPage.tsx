import { ChevronDown, ChevronUp, Webhook } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { QUERIES } from "../../backend/queries";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { PageHeader } from "../../shell/PageHeader";
import { Button } from "../../ui/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui/Card";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Skeleton } from "../../ui/Skeleton";
import { Deliveries } from "./Deliveries";
import { SigningSecret } from "./SigningSecret";
import { StatusMessage, type Status } from "./StatusMessage";
import { EXAMPLE_BODY, isAcceptedAddress, isInsideAddress } from "./webhook";
import { storeAddress } from "./writes";

function Placeholder() {
  return (
    <div className="flex flex-col gap-6" aria-busy="true">
      <Skeleton className="h-8 w-48" />
      <Skeleton className="h-72 w-full rounded-xl" />
    </div>
  );
}

/** The signed-in user's id: undefined while asked, null without a user. */
function useUserId(): string | null | undefined {
  const target = useWriteTarget();
  const [userId, setUserId] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let isCurrent = true;
    void target.client.auth.getUser().then(({ user }) => isCurrent && setUserId(user?.id ?? null));
    return () => {
      isCurrent = false;
    };
  }, [target]);
  return userId;
}

function WebhookCard({ userId, stored }: { userId: string | null; stored: string | null }) {
  const t = useTranslations("account.integrations");
  const target = useWriteTarget();
  const [edited, setEdited] = useState<string | null>(null);
  const [status, setStatus] = useState<Status>(null);
  const [busy, setBusy] = useState<"save" | "remove" | null>(null);
  const [isPayloadOpen, setIsPayloadOpen] = useState(false);
  const shown = edited ?? stored ?? "";

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setStatus(null);
    if (!isAcceptedAddress(shown)) {
      setStatus({ isError: true, text: t("httpsRequired") });
      return;
    }
    if (isInsideAddress(shown)) {
      setStatus({ isError: true, text: t("delivery.insideAddress") });
      return;
    }
    setBusy("save");
    const isSaved = await storeAddress(target, shown);
    setBusy(null);
    setStatus({ isError: !isSaved, text: t(isSaved ? "saved" : "error") });
  };

  const remove = async () => {
    if (busy) return;
    setStatus(null);
    setBusy("remove");
    const isRemoved = await storeAddress(target, null);
    setBusy(null);
    if (isRemoved) setEdited("");
    setStatus({ isError: !isRemoved, text: t(isRemoved ? "removed" : "error") });
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Webhook className="size-5" aria-hidden />
          {t("webhookTitle")}
        </CardTitle>
        <CardDescription>{t("webhookDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <form onSubmit={save} className="flex flex-col gap-3" noValidate>
          <div className="flex flex-col gap-2">
            <Label htmlFor="webhook-url">{t("urlLabel")}</Label>
            <Input
              id="webhook-url"
              type="url"
              dir="ltr"
              value={shown}
              placeholder={t("urlPlaceholder")}
              disabled={busy !== null}
              onChange={(e) => {
                setEdited(e.target.value);
                setStatus(null);
              }}
            />
          </div>
          <StatusMessage status={status} />
          <div className="flex gap-2">
            <Button type="submit" disabled={busy !== null}>
              {busy === "save" ? t("saving") : t("save")}
            </Button>
            {stored && (
              <Button variant="destructive" onClick={remove} disabled={busy !== null}>
                {busy === "remove" ? t("removing") : t("remove")}
              </Button>
            )}
          </div>
        </form>
        {userId && <SigningSecret userId={userId} />}
        {userId && <Deliveries hasAddress={Boolean(stored)} />}
        <div>
          <Button
            variant="ghost"
            size="sm"
            className="-ms-3"
            aria-expanded={isPayloadOpen}
            onClick={() => setIsPayloadOpen((open) => !open)}
          >
            {t("payloadTitle")}
            {isPayloadOpen ? <ChevronUp aria-hidden /> : <ChevronDown aria-hidden />}
          </Button>
          {isPayloadOpen && (
            <div className="mt-2 flex flex-col gap-2">
              <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("events")}</p>
              <pre
                dir="ltr"
                data-testid="webhook-example"
                className="overflow-x-auto rounded-md bg-zinc-100 p-3 text-xs dark:bg-zinc-800"
              >
                {EXAMPLE_BODY}
              </pre>
            </div>
          )}
        </div>
      </CardContent>
    </Card>
  );
}

function SignedInIntegrations({ userId }: { userId: string }) {
  const t = useTranslations("account.integrations");
  const address = useQuery(QUERIES.webhookUrl(userId));
  if (address.status === "pending") return <Placeholder />;
  // A failed read shows the form empty and without Remove.
  const stored = address.error ? null : (address.data?.webhook_url ?? null);
  return (
    <>
      <PageHeader title={t("title")} />
      <WebhookCard userId={userId} stored={stored} />
    </>
  );
}

export default function IntegrationsView() {
  const t = useTranslations("account.integrations");
  const userId = useUserId();
  return (
    <div data-view="integrations" className="max-w-3xl">
      {userId === undefined ? (
        <Placeholder />
      ) : userId === null ? (
        <>
          <PageHeader title={t("title")} />
          <WebhookCard userId={null} stored={null} />
        </>
      ) : (
        <SignedInIntegrations userId={userId} />
      )}
    </div>
  );
}
