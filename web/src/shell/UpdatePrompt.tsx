import { useEffect, useRef, useState } from "react";
import { useLocale, useTranslations } from "../i18n/I18nProvider";
import { formatPercent } from "../lib/intl";
import { createChannel, invoke, isDesktopHost } from "../lib/bridge";
import { Button } from "../ui/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/Dialog";
import { GoalBar } from "../ui/GoalBar";
import {
  advance,
  CHECK_EVERY_MS,
  isManagedInstall,
  NO_PROGRESS,
  type DownloadEvent,
  type UpdateOffer,
} from "./updateProgress";

/** Offers a newer release from the host's feed; drawn only inside the desktop host. */
export function UpdatePrompt() {
  return isDesktopHost() ? <HostUpdatePrompt /> : null;
}

function HostUpdatePrompt() {
  const t = useTranslations("account.updater");
  const locale = useLocale();
  const managed = useTranslations("account.updaterManaged");
  const controls = useTranslations("account.controls");
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  // Percent while a download runs or has run; null before "Install update" and after a failure.
  const [percent, setPercent] = useState<number | null>(null);
  const [isInstalled, setIsInstalled] = useState(false);
  const [error, setError] = useState("");
  // Versions the user put off; kept as long as the shell stays mounted.
  const declined = useRef(new Set<string>());

  useEffect(() => {
    let isMounted = true;
    const check = () => {
      invoke<UpdateOffer | null>("plugin:updater|check").then(
        (answer) => {
          if (isMounted && answer && !declined.current.has(answer.version)) setOffer(answer);
        },
        () => undefined,
      );
    };
    check();
    const timer = window.setInterval(check, CHECK_EVERY_MS);
    return () => {
      isMounted = false;
      window.clearInterval(timer);
    };
  }, []);

  if (!offer) return null;
  const isDownloading = percent !== null && !isInstalled;
  const isManaged = isManagedInstall(offer);

  const decline = () => {
    if (isDownloading) return;
    declined.current.add(offer.version);
    setOffer(null);
    setPercent(null);
    setIsInstalled(false);
    setError("");
  };

  const install = () => {
    if (isDownloading || isManaged) return;
    setError("");
    setPercent(0);
    let progress = NO_PROGRESS;
    const channel = createChannel<DownloadEvent>((message) => {
      progress = advance(progress, message);
      setPercent(progress.percent);
    });
    invoke("plugin:updater|download_and_install", { rid: offer.rid, onEvent: channel }).then(
      () => setIsInstalled(true),
      (failure: unknown) => {
        console.error("[updater] install failed:", failure);
        setError(t("failed"));
        setPercent(null);
      },
    );
  };

  return (
    <Dialog open onOpenChange={(isOpen) => !isOpen && decline()}>
      <DialogContent closeLabel={controls("close")} data-update-prompt>
        <DialogHeader>
          <DialogTitle>{t("title", { version: offer.version })}</DialogTitle>
          <DialogDescription>{isManaged ? managed("description") : t("description")}</DialogDescription>
        </DialogHeader>
        {offer.body && (
          <div
            role="region"
            aria-label={t("notes")}
            className="max-h-48 overflow-y-auto rounded-md bg-zinc-50 p-3 text-sm whitespace-pre-wrap dark:bg-zinc-800/60"
            data-update-notes
          >
            {offer.body}
          </div>
        )}
        {error && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        {isDownloading && (
          <div className="flex items-center gap-3">
            <div className="flex-1">
              <GoalBar label={t("progress")} percent={percent} />
            </div>
            <span className="w-12 text-end text-sm tabular-nums" data-update-percent>
              {formatPercent(percent, locale)}
            </span>
          </div>
        )}
        <DialogFooter>
          {isManaged ? (
            <Button onClick={decline}>{managed("dismiss")}</Button>
          ) : isInstalled ? (
            <Button onClick={() => void invoke("plugin:process|restart").catch(() => undefined)}>{t("restart")}</Button>
          ) : (
            <>
              <Button variant="outline" disabled={isDownloading} onClick={decline}>
                {t("later")}
              </Button>
              <Button disabled={isDownloading} onClick={install}>
                {isDownloading ? t("downloading") : t("install")}
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
