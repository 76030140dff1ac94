import { ChevronsUpDown, LogOut } from "lucide-react";
import { Direction } from "radix-ui";
import { useTranslations } from "../i18n/I18nProvider";
import { cn, USER_TEXT } from "../ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../ui/DropdownMenu";
import { menuButtonClass, useSidebar } from "../ui/Sidebar";
import { useControlLabels } from "./labels";
import { displayName, userInitial, type MenuUser } from "./user";

function Identity({ user }: { user: MenuUser }) {
  return (
    <>
      <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-zinc-900 text-sm font-semibold text-white dark:bg-zinc-100 dark:text-zinc-900">
        {userInitial(user)}
      </span>
      <span className="grid min-w-0 flex-1 text-start text-sm leading-tight">
        <span className={cn(USER_TEXT, "font-medium")} data-user="name">
          {displayName(user)}
        </span>
        <span className={cn(USER_TEXT, "text-xs text-zinc-500 dark:text-zinc-400")} data-user="email">
          {user.email ?? ""}
        </span>
      </span>
    </>
  );
}

interface UserMenuProps {
  user: MenuUser;
  onSignOut: () => void;
}

export function UserMenu({ user, onSignOut }: UserMenuProps) {
  const t = useTranslations("account");
  const { isNarrow } = useSidebar();
  const labels = useControlLabels();
  const isRtl = Direction.useDirection() === "rtl";
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        aria-label={labels.userMenu}
        className={cn(menuButtonClass(false, "lg"), "data-[state=open]:bg-zinc-200 dark:data-[state=open]:bg-zinc-800")}
      >
        <Identity user={user} />
        <ChevronsUpDown className="ms-auto size-4 group-data-[state=collapsed]/sidebar:hidden" />
      </DropdownMenuTrigger>
      <DropdownMenuContent
        side={isNarrow ? "bottom" : isRtl ? "left" : "right"}
        align="end"
        sideOffset={8}
        className="w-(--radix-dropdown-menu-trigger-width) min-w-56"
      >
        <DropdownMenuLabel className="flex items-center gap-2">
          <Identity user={user} />
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={onSignOut}>
          <LogOut className="rtl:-scale-x-100" />
          {t("signOut")}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
