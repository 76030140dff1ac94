import { useEffect, useState } from "react";
import { createClient, getSession } from "./client";
import type { Session, User } from "./session";

export interface SessionState {
  data: { user: User; session: Session } | null;
  /** True until the first answer. */
  isPending: boolean;
}

function stateOf(session: Session | null): SessionState {
  return { data: session ? { user: session.user, session } : null, isPending: false };
}

/** The current session, followed through sign-in, refresh and sign-out while the view observes. */
export function useSession(): SessionState {
  const [state, setState] = useState<SessionState>({ data: null, isPending: true });
  useEffect(() => {
    let isActive = true;
    const stop = createClient().auth.onChange((_event, session) => {
      if (isActive) setState(stateOf(session));
    });
    void getSession().then(({ session }) => {
      if (isActive) setState((current) => (current.isPending ? stateOf(session) : current));
    });
    return () => {
      isActive = false;
      stop();
    };
  }, []);
  return state;
}
