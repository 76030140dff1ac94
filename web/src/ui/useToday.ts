import { useEffect, useState } from "react";
import { dayOf } from "../lib/dates";

// Timers stop while the machine sleeps and may wake late; the day is looked at again at least
// this often, and whenever the window comes back.
const LONGEST_WAIT_MS = 3_600_000;
const PAST_MIDNIGHT_MS = 250;

/**
 * Now, as of the current local day: a view that shows "today" renders again when the day
 * changes while it is open, and not otherwise.
 */
export function useToday(): Date {
  const [now, setNow] = useState(() => new Date());
  const day = dayOf(now);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const look = () => {
      clearTimeout(timer);
      const current = new Date();
      if (dayOf(current) !== day) {
        setNow(current);
        return;
      }
      const midnight = new Date(current.getFullYear(), current.getMonth(), current.getDate() + 1);
      const wait = midnight.getTime() - current.getTime() + PAST_MIDNIGHT_MS;
      timer = setTimeout(look, Math.min(wait, LONGEST_WAIT_MS));
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") look();
    };
    look();
    window.addEventListener("focus", look);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", look);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [day]);
  return now;
}
