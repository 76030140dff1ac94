import { useEffect, useRef, useState, useSyncExternalStore, type FormEvent } from "react";
import { Link, useRouter } from "../../router/router";
import { createClient, getAuthCallbackUrl, getSession } from "../../backend/client";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { direction } from "../../i18n/locales";
import { AppleMark, EnvelopePicture, GoogleMark, Spinner } from "./marks";

const BUTTON =
  "inline-flex h-11 w-full items-center justify-center gap-2 rounded-lg border border-zinc-200 bg-white px-4 text-sm font-medium text-zinc-900 transition hover:bg-zinc-50 disabled:pointer-events-none disabled:opacity-50 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100 dark:hover:bg-zinc-800";
const PRIMARY =
  "inline-flex h-11 w-full items-center justify-center gap-2 rounded-lg bg-zinc-900 px-4 text-sm font-medium text-white transition hover:bg-zinc-800 disabled:pointer-events-none disabled:opacity-50 dark:bg-white dark:text-zinc-900 dark:hover:bg-zinc-200";

const subscribeToNothing = () => () => {};

/** False in the pre-rendered markup and while it hydrates, true once the page runs. */
function useIsInteractive(): boolean {
  return useSyncExternalStore(
    subscribeToNothing,
    () => true,
    () => false,
  );
}

export default function SignInPage() {
  const t = useTranslations("signIn");
  const isRtl = direction(useLocale()) === "rtl";
  const router = useRouter();
  const { navigate } = router;
  const [email, setEmail] = useState("");
  const [isSending, setSending] = useState(false);
  const [isLinkSent, setLinkSent] = useState(false);
  const [error, setError] = useState("");
  // Why the page shows when something other than the user sent them here.
  const [notice, setNotice] = useState("");
  const emailField = useRef<HTMLInputElement>(null);
  // Buttons of the pre-rendered page do nothing until the script runs, so they show as waiting.
  const isInteractive = useIsInteractive();

  // An address typed into the pre-rendered field lives only in the field; take it over.
  useEffect(() => {
    const typed = emailField.current?.value ?? "";
    if (typed !== "") setEmail(typed);
  }, []);

  useEffect(() => {
    let isActive = true;
    void getSession().then(({ session }) => {
      if (isActive && session) navigate("/account", { replace: true });
    });
    return () => {
      isActive = false;
    };
  }, [navigate]);

  // On every arrival, including a move inside the page onto this same view: the message stays
  // and the query leaves the address without a navigation, so a reload does not show it again.
  useEffect(() => {
    const { pathname, search, hash } = window.location;
    const query = new URLSearchParams(search);
    const reason = query.get("error");
    if (reason) {
      // A failed return shows on the form, even over a "check your email" card. The address only
      // holds the reason once the page runs, so this cannot be part of the first render.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setLinkSent(false);
      setError(reason === "link_expired" ? t("errorLinkExpired") : t("errorAuthFailed"));
    }
    if (query.get("reason") === "record") setNotice(t("recordNeedsSignIn"));
    if (search) window.history.replaceState(window.history.state, "", pathname + hash);
  }, [router, t]);

  const sendLink = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    setSending(true);
    const { error: failure } = await createClient().auth.signInWithMagicLink(email, getAuthCallbackUrl());
    if (failure) setError(t("error"));
    else setLinkSent(true);
    setSending(false);
  };

  const startOver = () => {
    setLinkSent(false);
    setEmail("");
  };

  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-6 bg-zinc-50 px-4 py-12 dark:bg-zinc-950">
      <Link href="/" aria-label="Quibra">
        <img src="/icon.svg" alt="Quibra" width="48" height="48" fetchPriority="low" className="size-12" />
      </Link>
      <section className="w-full max-w-sm rounded-2xl border border-zinc-200 bg-white p-6 shadow-sm dark:border-zinc-800 dark:bg-zinc-900">
        {isLinkSent ? (
          <div className="flex flex-col items-center gap-4 text-center">
            <h1 className="text-2xl font-semibold tracking-tight">{t("checkEmail")}</h1>
            <p className="text-sm text-zinc-600 dark:text-zinc-400">{t("checkEmailSubtitle")}</p>
            <span className="text-zinc-500 dark:text-zinc-400">
              <EnvelopePicture />
            </span>
            <p className="text-sm text-zinc-600 dark:text-zinc-400">{t("linkExpiry")}</p>
            <button type="button" className={BUTTON} onClick={startOver}>
              {t("differentEmail")}
            </button>
          </div>
        ) : (
          <div className="flex flex-col gap-4">
            <div className="flex flex-col gap-1 text-center">
              <h1 className="text-2xl font-semibold tracking-tight">{t("title")}</h1>
              <p className="text-sm text-zinc-600 dark:text-zinc-400">{t("subtitle")}</p>
            </div>
            {notice && (
              <p
                role="status"
                data-sign-in-notice
                className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-200"
              >
                {notice}
              </p>
            )}
            <button
              type="button"
              className={BUTTON}
              disabled={!isInteractive}
              onClick={() => void createClient().auth.signInWithGoogle(getAuthCallbackUrl())}
            >
              <GoogleMark />
              {t("googleButton")}
            </button>
            <button
              type="button"
              className={BUTTON}
              disabled={!isInteractive}
              onClick={() => void createClient().auth.signInWithApple(getAuthCallbackUrl())}
            >
              <AppleMark />
              {t("appleButton")}
            </button>
            <div className="flex items-center gap-3 text-xs uppercase text-zinc-500" role="separator">
              <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
              {t("or")}
              <span className="h-px flex-1 bg-zinc-200 dark:bg-zinc-800" />
            </div>
            <form className="flex flex-col gap-3" onSubmit={(event) => void sendLink(event)}>
              <input
                type="email"
                name="email"
                required
                autoComplete="email"
                aria-label={t("emailPlaceholder")}
                placeholder={t("emailPlaceholder")}
                ref={emailField}
                value={email}
                disabled={isSending}
                onChange={(event) => setEmail(event.target.value)}
                className="h-11 w-full rounded-lg border border-zinc-200 bg-transparent px-3 text-sm outline-none focus:border-zinc-400 focus:ring-2 focus:ring-zinc-200 disabled:opacity-50 dark:border-zinc-700 dark:focus:ring-zinc-700"
              />
              {error && (
                <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                  {error}
                </p>
              )}
              <button type="submit" className={PRIMARY} disabled={!isInteractive || isSending || email === ""}>
                {isSending && <Spinner />}
                {isSending ? t("sending") : t("sendMagicLink")}
              </button>
            </form>
          </div>
        )}
      </section>
      <Link href="/" className="text-sm text-zinc-600 underline-offset-4 hover:underline dark:text-zinc-400">
        {isRtl ? "→" : "←"} {t("backToHome")}
      </Link>
    </main>
  );
}
