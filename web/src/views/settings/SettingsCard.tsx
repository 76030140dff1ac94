import type { ReactNode } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui/Card";
import { cn } from "../../ui/cn";

interface SettingsCardProps {
  title: string;
  description: string;
  contentClassName?: string;
  children: ReactNode;
}

/** The titled card each Settings tab draws its content in. */
export function SettingsCard({ title, description, contentClassName, children }: SettingsCardProps) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent className={cn("flex flex-col gap-4", contentClassName)}>{children}</CardContent>
    </Card>
  );
}
