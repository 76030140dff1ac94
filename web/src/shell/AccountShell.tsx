import { Direction } from "radix-ui";
import { lazy, Suspense, useEffect, useRef, type ReactNode } from "react";
import { useRouter } from "../router/router";
import { signOut } from "../backend/client";
import { QueryCacheProvider } from "../backend/useQuery";
import { useSession } from "../backend/useSession";
import { useLocale } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { SidebarInset, SidebarProvider } from "../ui/Sidebar";
import { AppSidebar } from "./AppSidebar";
import { ShellPlaceholder } from "./ShellPlaceholder";
import { isDesktopHost } from "../lib/bridge";

// Only the desktop host offers updates; its prompt and dialog load there, after the first paint.
const UpdatePrompt = lazy(() => import("./UpdatePrompt").then((m) => ({ default: m.UpdatePrompt })));

/** Guards the signed-in area and frames its views; lives as long as the user stays inside it. */
export default function AccountShell({ children }: { children: ReactNode }) {
  const session = useSession();
  const { navigate } = useRouter();
  const locale = useLocale();
  // While the user menu signs out it decides where the user goes.
  const isSigningOut = useRef(false);
  const isSignedOut = !session.isPending && !session.data;

  useEffect(() => {
    if (isSignedOut && !isSigningOut.current) navigate("/sign-in", { replace: true });
  }, [isSignedOut, navigate]);

  if (session.isPending) return <ShellPlaceholder />;
  if (!session.data) return null;

  const handleSignOut = () => {
    isSigningOut.current = true;
    void signOut()
      .catch(() => undefined)
      .then(() => {
        isSigningOut.current = false;
        navigate("/");
      });
  };

  return (
    <Direction.Provider dir={direction(locale)}>
      <QueryCacheProvider>
        {isDesktopHost() && (
          <Suspense fallback={null}>
            <UpdatePrompt />
          </Suspense>
        )}
        <SidebarProvider>
          <AppSidebar user={session.data.user} onSignOut={handleSignOut} />
          <SidebarInset>
            <div className="mx-auto w-full max-w-5xl p-6 md:p-8">{children}</div>
          </SidebarInset>
        </SidebarProvider>
      </QueryCacheProvider>
    </Direction.Provider>
  );
}
