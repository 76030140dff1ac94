import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type AnchorHTMLAttributes,
  type ComponentType,
  type MouseEvent,
  type ReactNode,
} from "react";
import { localeOf, localizePath, stripLocale, type Locale } from "../i18n/locales";
import { useLocale } from "../i18n/I18nProvider";

export interface NavigateOptions {
  replace?: boolean;
  /** Another locale than the page's; leaving the page's locale reloads the whole page. */
  locale?: Locale;
}

interface RouterValue {
  /** Current path without locale prefix. */
  path: string;
  search: string;
  navigate: (to: string, options?: NavigateOptions) => void;
}

export interface ViewState {
  path: string;
  search: string;
  View: ComponentType;
}

const RouterContext = createContext<RouterValue | null>(null);

function splitTarget(href: string): { pathname: string; search: string } {
  const url = new URL(href, window.location.origin);
  return { pathname: url.pathname, search: url.search + url.hash };
}

/** Finds the view module of a path without locale prefix; the app layer knows the views. */
export type ViewLoader = (path: string) => (() => Promise<{ default: ComponentType }>) | undefined;

export function RouterProvider({
  initial,
  loadView,
  children,
}: {
  initial: ViewState;
  loadView: ViewLoader;
  children: (view: ViewState) => ReactNode;
}) {
  const locale = useLocale();
  const [view, setView] = useState(initial);

  // Shows the view for a full pathname of this locale; anything else is a real page load.
  const show = useCallback(
    async (pathname: string, search: string, commit: () => void): Promise<boolean> => {
      if (localeOf(pathname) !== locale) return false;
      const path = stripLocale(pathname, locale);
      const load = loadView(path);
      if (!load) return false;
      const mod = await load();
      commit();
      setView({ path, search, View: mod.default });
      return true;
    },
    [locale, loadView],
  );

  const navigate = useCallback(
    (to: string, options: NavigateOptions = {}) => {
      const href = localizePath(to, options.locale ?? locale);
      const { pathname, search } = splitTarget(href);
      const commit = () => {
        if (options.replace) window.history.replaceState(null, "", href);
        else window.history.pushState(null, "", href);
        window.scrollTo(0, 0);
      };
      void show(pathname, search, commit).then((isShown) => {
        if (isShown) return;
        if (options.replace) window.location.replace(href);
        else window.location.assign(href);
      });
    },
    [locale, show],
  );

  useEffect(() => {
    const onPop = () => {
      const { pathname, search, hash } = window.location;
      void show(pathname, search + hash, () => {}).then((isShown) => {
        if (!isShown) window.location.reload();
      });
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, [show]);

  const value = useMemo(() => ({ path: view.path, search: view.search, navigate }), [view, navigate]);
  return <RouterContext.Provider value={value}>{children(view)}</RouterContext.Provider>;
}

export function useRouter(): RouterValue {
  const value = useContext(RouterContext);
  if (!value) throw new Error("RouterProvider is missing");
  return value;
}

type LinkProps = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, "href"> & {
  href: string;
  locale?: Locale;
  replace?: boolean;
};

/** An anchor whose app paths get the locale prefix and move inside the page. */
export function Link({ href, locale, replace, onClick, target, children, ...rest }: LinkProps) {
  const router = useRouter();
  const current = useLocale();
  const full = localizePath(href, locale ?? current);
  const handleClick = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    const isPlain =
      !event.defaultPrevented &&
      event.button === 0 &&
      !event.metaKey &&
      !event.ctrlKey &&
      !event.shiftKey &&
      !event.altKey;
    const isAppPath = href.startsWith("/") && !href.startsWith("//");
    if (!isPlain || !isAppPath || (target && target !== "_self")) return;
    event.preventDefault();
    router.navigate(href, { locale, replace });
  };
  return (
    <a href={full} target={target} onClick={handleClick} {...rest}>
      {children}
    </a>
  );
}
