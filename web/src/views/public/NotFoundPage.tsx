import { SimplePage } from "../../ui/SimplePage";

// Outside the locale tree there is no catalog; this page's texts are fixed.
export default function NotFoundPage() {
  return (
    <SimplePage title="Page not found">
      <a href="/en/" className="underline underline-offset-4">
        Quibra
      </a>
    </SimplePage>
  );
}
