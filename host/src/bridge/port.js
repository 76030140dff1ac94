// Runs at document start in the top frame of the views' own documents, in a script world of
// its own: the only world that reaches the host's message handler. Page code cannot see or
// change anything here; it asks through "quibra:invoke" events on the window, and this script
// sends the request with the origin of the frame it runs in.
(() => {
  "use strict";
  const origin = %QUIBRA_ORIGIN%;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.quibra;
  if (!port || location.origin !== origin) return;

  const answer = (call, body) =>
    window.dispatchEvent(new CustomEvent("quibra:answer", { detail: JSON.stringify({ call, ...body }) }));

  window.addEventListener("quibra:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (!request || typeof request.call !== "number") return;
    const message = JSON.stringify({ origin: location.origin, cmd: request.cmd, args: request.args });
    port.postMessage(message).then(
      (value) => answer(request.call, { ok: true, value: value === undefined ? null : value }),
      (error) =>
        answer(request.call, {
          ok: false,
          error: typeof error === "string" ? error : (error && error.message) || String(error),
        }),
    );
  });
})();
