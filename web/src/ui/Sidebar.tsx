import { Direction } from "radix-ui";
import { PanelLeft } from "lucide-react";
import {
  createContext,
  forwardRef,
  lazy,
  Suspense,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ButtonHTMLAttributes,
  type HTMLAttributes,
  type ReactNode,
} from "react";
import { Button } from "./Button";
import { cn, FOCUS_RING } from "./cn";
import { Tooltip, TooltipProvider } from "./Tooltip";
import { NARROW_QUERY, useMediaQuery } from "./useMediaQuery";

const SidebarDrawer = lazy(() => import("./SidebarDrawer"));

interface SidebarState {
  isNarrow: boolean;
  /** Wide windows: expanded, or collapsed to icons. */
  isExpanded: boolean;
  /** Narrow windows: the drawer is shown. */
  isDrawerOpen: boolean;
  setDrawerOpen: (isOpen: boolean) => void;
  toggle: () => void;
}

const SidebarContext = createContext<SidebarState | null>(null);

export function useSidebar(): SidebarState {
  const value = useContext(SidebarContext);
  if (!value) throw new Error("SidebarProvider is missing");
  return value;
}

/** The sidebar's state when there is one; parts that may stand outside the shell use this. */
export function useOptionalSidebar(): SidebarState | null {
  return useContext(SidebarContext);
}

/** Holds the sidebar's state; Control+B (Command+B on a Mac) toggles it. Starts expanded. */
export function SidebarProvider({ children, className }: { children: ReactNode; className?: string }) {
  const isNarrow = useMediaQuery(NARROW_QUERY);
  const [isExpanded, setExpanded] = useState(true);
  const [isDrawerOpen, setDrawerOpen] = useState(false);

  const toggle = useCallback(() => {
    if (isNarrow) setDrawerOpen((open) => !open);
    else setExpanded((expanded) => !expanded);
  }, [isNarrow]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() === "b" && (event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey) {
        event.preventDefault();
        toggle();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [toggle]);

  const value = useMemo(
    () => ({ isNarrow, isExpanded, isDrawerOpen, setDrawerOpen, toggle }),
    [isNarrow, isExpanded, isDrawerOpen, toggle],
  );
  return (
    <SidebarContext.Provider value={value}>
      <TooltipProvider delayDuration={0}>
        <div className={cn("flex min-h-svh w-full", className)}>{children}</div>
      </TooltipProvider>
    </SidebarContext.Provider>
  );
}

interface SidebarProps {
  /** Accessible name of the navigation drawer on narrow windows. */
  label: string;
  children: ReactNode;
}

/** The side column: fixed beside the content on wide windows, a drawer on narrow ones. */
export function Sidebar({ label, children }: SidebarProps) {
  const { isNarrow, isExpanded, isDrawerOpen, setDrawerOpen } = useSidebar();
  // The drawer's dialog code loads when it is first opened: wide windows and the first paint
  // never need it.
  const [hasOpened, setHasOpened] = useState(false);
  if (isNarrow && isDrawerOpen && !hasOpened) setHasOpened(true);
  if (isNarrow) {
    return hasOpened ? (
      <Suspense fallback={null}>
        <SidebarDrawer label={label} isOpen={isDrawerOpen} onOpenChange={setDrawerOpen}>
          {children}
        </SidebarDrawer>
      </Suspense>
    ) : null;
  }
  const state = isExpanded ? "expanded" : "collapsed";
  return (
    <div data-state={state} className="group/sidebar relative hidden shrink-0 md:block">
      {/* Keeps the content clear of the fixed column. */}
      <div className={cn("h-svh transition-[width] duration-200", isExpanded ? "w-64" : "w-12")} />
      <aside
        aria-label={label}
        data-sidebar="sidebar"
        className={cn(
          "fixed inset-y-0 start-0 z-10 flex h-svh flex-col border-e border-zinc-200 bg-zinc-50 transition-[width] duration-200 dark:border-zinc-800 dark:bg-zinc-900",
          isExpanded ? "w-64" : "w-12",
        )}
      >
        {children}
        <SidebarRail />
      </aside>
    </div>
  );
}

function SidebarRail() {
  const { toggle } = useSidebar();
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-hidden
      data-sidebar="rail"
      onClick={toggle}
      className="absolute inset-y-0 -end-2 z-20 w-4 cursor-ew-resize after:absolute after:inset-y-0 after:start-1/2 after:w-0.5 hover:after:bg-zinc-300 dark:hover:after:bg-zinc-700"
    />
  );
}

export function SidebarTrigger({ label, className }: { label: string; className?: string }) {
  const { toggle } = useSidebar();
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label={label}
      data-sidebar="trigger"
      onClick={toggle}
      className={cn("rtl:-scale-x-100", className)}
    >
      <PanelLeft />
    </Button>
  );
}

export function SidebarHeader({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("flex items-center gap-2 p-2", className)} {...rest} />;
}

export function SidebarContent({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      className={cn("flex min-h-0 flex-1 flex-col gap-2 overflow-x-hidden overflow-y-auto p-2", className)}
      {...rest}
    />
  );
}

export function SidebarFooter({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("flex flex-col gap-2 p-2", className)} {...rest} />;
}

export function SidebarMenu({ className, ...rest }: HTMLAttributes<HTMLUListElement>) {
  return <ul className={cn("flex flex-col gap-1", className)} {...rest} />;
}

export function SidebarMenuItem({ className, ...rest }: HTMLAttributes<HTMLLIElement>) {
  return <li className={cn("relative", className)} {...rest} />;
}

/** Classes of a navigation row; shared by links, buttons and menu triggers in the sidebar. */
export function menuButtonClass(isActive = false, size: "md" | "lg" = "md"): string {
  return cn(
    "flex w-full items-center gap-2 overflow-hidden rounded-md px-2 text-start text-sm transition-[width,height,padding] hover:bg-zinc-200/70 dark:hover:bg-zinc-800 [&>svg]:size-4 [&>svg]:shrink-0 [&>span]:truncate",
    "group-data-[state=collapsed]/sidebar:size-8",
    size === "lg"
      ? "h-12 group-data-[state=collapsed]/sidebar:p-0"
      : "h-8 group-data-[state=collapsed]/sidebar:p-2 group-data-[sidebar=drawer]/sidebar:h-10 group-data-[sidebar=drawer]/sidebar:text-base",
    isActive && "bg-zinc-200 font-medium text-zinc-950 dark:bg-zinc-800 dark:text-zinc-50",
    FOCUS_RING,
  );
}

interface TipWhenCollapsedProps {
  label: string;
  children: ReactNode;
}

/** Shows the label as a tooltip only while the sidebar is collapsed to icons. */
export function TipWhenCollapsed({ label, children }: TipWhenCollapsedProps) {
  const { isExpanded, isNarrow } = useSidebar();
  const side = Direction.useDirection() === "rtl" ? "left" : "right";
  return (
    <Tooltip label={label} side={side} isHidden={isExpanded || isNarrow}>
      {children}
    </Tooltip>
  );
}

export const SidebarMenuButton = forwardRef<
  HTMLButtonElement,
  ButtonHTMLAttributes<HTMLButtonElement> & { isActive?: boolean }
>(function SidebarMenuButton({ isActive, className, type, ...rest }, ref) {
  return (
    <button
      ref={ref}
      type={type ?? "button"}
      data-active={isActive}
      className={cn(menuButtonClass(isActive), className)}
      {...rest}
    />
  );
});

/** Hides its content while the sidebar is collapsed to icons. */
export function ExpandedOnly({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("group-data-[state=collapsed]/sidebar:hidden", className)} {...rest} />;
}

/** The column beside the sidebar that holds the view. */
export function SidebarInset({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <main className={cn("relative flex min-w-0 flex-1 flex-col", className)} {...rest} />;
}
