import {
  ChartColumn,
  ChevronRight,
  LayoutGrid,
  Banknote,
  RefreshCw,
  Settings,
  Shield,
  Webhook,
  type LucideIcon,
} from "lucide-react";
import { Collapsible } from "radix-ui";
import { Link, useRouter } from "../router/router";
import { useQuery } from "../backend/useQuery";
import { QUERIES } from "../backend/queries";
import { useTranslations } from "../i18n/I18nProvider";
import { isDesktopHost } from "../lib/bridge";
import { cn, FOCUS_RING } from "../ui/cn";
import {
  ExpandedOnly,
  menuButtonClass,
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuItem,
  SidebarTrigger,
  TipWhenCollapsed,
  useSidebar,
} from "../ui/Sidebar";
import { useControlLabels } from "./labels";
import { ADMIN_ENTRIES, isAdminPath, isEntryActive, NAV_ENTRIES, type NavIconName } from "./navigation";
import { ThemeSwitch } from "./ThemeSwitch";
import type { MenuUser } from "./user";
import { UserMenu } from "./UserMenu";

const NAV_ICONS: Record<NavIconName, LucideIcon> = {
  home: LayoutGrid,
  stats: ChartColumn,
  debts: Banknote,
  recurring: RefreshCw,
  integrations: Webhook,
  settings: Settings,
};

function NavLink({
  href,
  label,
  Icon,
  isActive,
}: {
  href: string;
  label: string;
  Icon?: LucideIcon;
  isActive: boolean;
}) {
  const { isNarrow, setDrawerOpen } = useSidebar();
  return (
    <SidebarMenuItem>
      <TipWhenCollapsed label={label}>
        <Link
          href={href}
          aria-current={isActive ? "page" : undefined}
          data-active={isActive}
          className={menuButtonClass(isActive)}
          onClick={() => {
            if (isNarrow) setDrawerOpen(false);
          }}
        >
          {Icon && <Icon />}
          <span>{label}</span>
        </Link>
      </TipWhenCollapsed>
    </SidebarMenuItem>
  );
}

function AdminGroup({ userId }: { userId: string }) {
  const { path } = useRouter();
  const flag = useQuery(QUERIES.isAdmin(userId));
  if (flag.data?.is_super_admin !== true) return null;
  return (
    <Collapsible.Root defaultOpen={isAdminPath(path)} className="group/admin" data-nav="admin">
      <SidebarMenu>
        <SidebarMenuItem>
          <TipWhenCollapsed label="Admin">
            <Collapsible.Trigger className={menuButtonClass(false)}>
              <Shield />
              <span>Admin</span>
              <ChevronRight className="ms-auto transition-transform group-data-[state=open]/admin:rotate-90 rtl:-scale-x-100 rtl:group-data-[state=open]/admin:-rotate-90" />
            </Collapsible.Trigger>
          </TipWhenCollapsed>
          <Collapsible.Content>
            <ExpandedOnly>
              <SidebarMenu className="ms-4 mt-1 border-s border-zinc-200 ps-2 dark:border-zinc-800">
                {ADMIN_ENTRIES.map((e) => (
                  <NavLink key={e.path} href={e.path} label={e.label} isActive={path === e.path} />
                ))}
              </SidebarMenu>
            </ExpandedOnly>
          </Collapsible.Content>
        </SidebarMenuItem>
      </SidebarMenu>
    </Collapsible.Root>
  );
}

interface AppSidebarProps {
  user: MenuUser & { id: string };
  onSignOut: () => void;
}

export function AppSidebar({ user, onSignOut }: AppSidebarProps) {
  const t = useTranslations("account.nav");
  const { path } = useRouter();
  const labels = useControlLabels();
  const { isNarrow } = useSidebar();
  return (
    <Sidebar label={t("menu")}>
      <SidebarHeader className="h-14 justify-between">
        <ExpandedOnly className="min-w-0">
          <Link href="/" className={cn("flex items-center gap-2 rounded-md px-1 font-semibold", FOCUS_RING)}>
            <img src="/icon.svg" alt="" className="size-6" />
            <span>Quibra</span>
          </Link>
        </ExpandedOnly>
        {!isNarrow && <SidebarTrigger label={labels.toggleSidebar} />}
      </SidebarHeader>
      <SidebarContent>
        <nav aria-label={t("menu")}>
          <SidebarMenu>
            {NAV_ENTRIES.map((entry) => (
              <NavLink
                key={entry.path}
                href={entry.path}
                label={t(entry.labelKey)}
                Icon={NAV_ICONS[entry.icon]}
                isActive={isEntryActive(entry, path)}
              />
            ))}
          </SidebarMenu>
        </nav>
        {!isDesktopHost() && <AdminGroup userId={user.id} />}
      </SidebarContent>
      <SidebarFooter>
        <ExpandedOnly className="px-1">
          <ThemeSwitch />
        </ExpandedOnly>
        <UserMenu user={user} onSignOut={onSignOut} />
      </SidebarFooter>
    </Sidebar>
  );
}
