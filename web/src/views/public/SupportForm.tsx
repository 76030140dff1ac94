import { CircleCheck } from "lucide-react";
import { useRef, useState, useSyncExternalStore, type FormEvent } from "react";
import { isDesktopHost } from "../../backend/client";
import { BUILD_SETTINGS } from "../../config";
import { useTranslations } from "../../i18n/I18nProvider";
import { Button } from "../../ui/Button";
import { cn, FOCUS_RING } from "../../ui/cn";
import { Field } from "../../ui/Field";
import { Input } from "../../ui/Input";
import { sendSupportMessage, supportEndpoint } from "./supportRequest";

type FormState = "idle" | "sending" | "sent" | "error" | "limited";

const subscribeToNothing = () => () => {};

export function SupportForm() {
  const t = useTranslations("support");
  const [state, setState] = useState<FormState>("idle");
  const isSending = useRef(false);
  // The pre-rendered button cannot send anything until the page runs.
  const isInteractive = useSyncExternalStore(
    subscribeToNothing,
    () => true,
    () => false,
  );

  const send = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (isSending.current) return;
    isSending.current = true;
    // The fields stay uncontrolled, so text typed before the page ran is kept, and so is
    // everything after a failure.
    const fields = new FormData(event.currentTarget);
    const text = (name: string) => String(fields.get(name) ?? "");
    setState("sending");
    const outcome = await sendSupportMessage(supportEndpoint(isDesktopHost(), BUILD_SETTINGS.siteUrl), {
      name: text("name"),
      email: text("email"),
      message: text("message"),
    });
    isSending.current = false;
    setState(outcome === "sent" ? "sent" : outcome === "limited" ? "limited" : "error");
  };

  if (state === "sent") {
    return (
      <div
        role="status"
        data-support-form="sent"
        className="flex flex-col items-center gap-2 rounded-xl border border-emerald-200 bg-emerald-50 p-6 text-center dark:border-emerald-900 dark:bg-emerald-950/40"
      >
        <CircleCheck aria-hidden="true" className="size-8 text-emerald-700 dark:text-emerald-400" />
        <p className="text-lg font-semibold">{t("successTitle")}</p>
        <p className="text-sm text-zinc-600 dark:text-zinc-300">{t("successText")}</p>
      </div>
    );
  }

  const isBusy = state === "sending";
  return (
    <form
      onSubmit={(event) => void send(event)}
      data-support-form={state}
      aria-busy={isBusy}
      className="flex flex-col gap-4 rounded-xl border border-zinc-200 bg-white p-5 shadow-sm sm:p-6 dark:border-zinc-800 dark:bg-zinc-900"
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <Field id="support-name" label={t("formName")}>
          <Input id="support-name" name="name" autoComplete="name" required maxLength={200} />
        </Field>
        <Field id="support-email" label={t("formEmail")}>
          <Input id="support-email" name="email" type="email" autoComplete="email" dir="ltr" required maxLength={320} />
        </Field>
      </div>
      <Field id="support-message" label={t("formMessage")}>
        <textarea
          id="support-message"
          name="message"
          rows={5}
          required
          maxLength={5000}
          className={cn(
            "w-full min-w-0 rounded-md border border-zinc-200 bg-transparent px-3 py-2 text-sm dark:border-zinc-800",
            FOCUS_RING,
          )}
        />
      </Field>
      {(state === "error" || state === "limited") && (
        <p role="alert" className="text-sm text-red-700 dark:text-red-400">
          {state === "limited" ? t("rateLimit.text") : t("errorText")}
        </p>
      )}
      <Button type="submit" className="h-10 self-start" disabled={!isInteractive || isBusy}>
        {isBusy ? t("formSending") : t("formSubmit")}
      </Button>
    </form>
  );
}
