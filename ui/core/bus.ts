// Process-wide synchronous publish/subscribe channel.
// 'data:replaced': whole kinds were written from outside the page on show (the cloud copy after a sign-in),
// so a page holding copies of them reads them again.
// 'account:deleted': the service answered that the account of the identifier in the payload was deleted
// (on another computer), so this installation signs out of it.
export type BusEvent = 'ui:changed' | 'tour:ended' | 'data:replaced' | 'account:deleted';
type Handler = (payload?: unknown) => void;

const handlers = new Map<string, Handler[]>();

export function subscribe(event: BusEvent, handler: Handler): void {
  const list = handlers.get(event) ?? [];
  list.push(handler);
  handlers.set(event, list);
}

export function unsubscribe(event: BusEvent, handler: Handler): void {
  const list = handlers.get(event);
  if (!list) return;
  const i = list.indexOf(handler);
  if (i >= 0) list.splice(i, 1);
}

/** Calls every current subscriber in subscription order; one failing handler does not stop the rest. */
export function publish(event: BusEvent, payload?: unknown): void {
  for (const h of [...(handlers.get(event) ?? [])]) {
    try {
      h(payload);
    } catch (err) {
      console.error(`[bus] ${event} handler failed`, err);
    }
  }
}
