import { useEffect, useState } from "react";

/** Whether a media query matches; false during the first drawing, so it agrees with the pre-render. */
export function useMediaQuery(query: string): boolean {
  const [isMatch, setMatch] = useState(false);
  useEffect(() => {
    const media = matchMedia(query);
    const update = () => setMatch(media.matches);
    update();
    media.addEventListener("change", update);
    return () => media.removeEventListener("change", update);
  }, [query]);
  return isMatch;
}

export const NARROW_QUERY = "(max-width: 767px)";
