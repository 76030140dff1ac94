import { SimplePage } from "../../ui/SimplePage";

export default function OpenAppPage() {
  return <SimplePage title="Opening Quibra" />;
}
