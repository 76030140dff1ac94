// Stored symbol names of categories and wallets and the icons drawn for them.
import {
  Banknote,
  Bone,
  Book,
  Briefcase,
  Bus,
  Car,
  Coffee,
  CreditCard,
  Dumbbell,
  Fuel,
  Gamepad2,
  Gift,
  GraduationCap,
  Heart,
  House,
  Music,
  PiggyBank,
  PlaneTakeoff,
  Scissors,
  ShoppingBag,
  ShoppingCart,
  Smartphone,
  Stethoscope,
  Tag,
  Tv,
  User,
  UtensilsCrossed,
  Wallet,
  Zap,
  type LucideIcon,
} from "lucide-react";

const REGISTRY: ReadonlyMap<string, LucideIcon> = new Map(
  Object.entries({
    "cart.fill": ShoppingCart,
    "car.fill": Car,
    "fork.knife": UtensilsCrossed,
    "bolt.fill": Zap,
    "tv.fill": Tv,
    "heart.fill": Heart,
    "bag.fill": ShoppingBag,
    "tag.fill": Tag,
    "person.fill": User,
    "briefcase.fill": Briefcase,
    "wallet.bifold.fill": Wallet,
    "house.fill": House,
    airplane: PlaneTakeoff,
    "creditcard.fill": CreditCard,
    "piggybank.fill": PiggyBank,
    "gift.fill": Gift,
    "music.note": Music,
    "cup.and.saucer.fill": Coffee,
    "dumbbell.fill": Dumbbell,
    "graduationcap.fill": GraduationCap,
    stethoscope: Stethoscope,
    "gamecontroller.fill": Gamepad2,
    "bus.fill": Bus,
    "fuelpump.fill": Fuel,
    iphone: Smartphone,
    "pawprint.fill": Bone,
    scissors: Scissors,
    "book.fill": Book,
    "banknote.fill": Banknote,
  }),
);

export interface IconChoice {
  name: string;
  Icon: LucideIcon;
}

const CATEGORY_ICON_NAMES = [
  "cart.fill",
  "fork.knife",
  "car.fill",
  "house.fill",
  "heart.fill",
  "bolt.fill",
  "tv.fill",
  "bag.fill",
  "tag.fill",
  "briefcase.fill",
  "cup.and.saucer.fill",
  "airplane",
  "gift.fill",
  "music.note",
  "dumbbell.fill",
  "graduationcap.fill",
  "stethoscope",
  "gamecontroller.fill",
  "bus.fill",
  "fuelpump.fill",
  "iphone",
  "pawprint.fill",
  "scissors",
  "book.fill",
  "person.fill",
] as const;

const WALLET_ICON_NAMES = [
  "wallet.bifold.fill",
  "creditcard.fill",
  "banknote.fill",
  "piggybank.fill",
  "briefcase.fill",
  "bag.fill",
  "house.fill",
  "tag.fill",
] as const;

/** The icon for a stored name; the tag icon for an unknown or empty one. */
export function resolveIcon(name: string | null | undefined): LucideIcon {
  return (name ? REGISTRY.get(name) : undefined) ?? Tag;
}

export function isKnownIcon(name: string | null | undefined): boolean {
  return !!name && REGISTRY.has(name);
}

function choices(names: readonly string[]): IconChoice[] {
  return names.map((name) => ({ name, Icon: resolveIcon(name) }));
}

export function getCategoryIcons(): IconChoice[] {
  return choices(CATEGORY_ICON_NAMES);
}

export function getWalletIcons(): IconChoice[] {
  return choices(WALLET_ICON_NAMES);
}
