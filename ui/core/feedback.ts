// Toasts, confirmation dialogs and the busy indicator. Views register the visual handlers at start;
// domain code and tests call these functions without knowing how they are drawn.

export interface ToastOptions {
  icon?: 'success' | 'error' | 'none';
  duration?: number;
}

export interface ConfirmOptions {
  title: string;
  content: string;
  confirmText?: string;
  cancelText?: string;
  /** Background of the confirm button, for a destructive action (red). */
  confirmColor?: string;
}

export interface FeedbackHandlers {
  toast(text: string, opts?: ToastOptions): void;
  confirm(opts: ConfirmOptions): Promise<boolean>;
  showBusy(title: string): void;
  hideBusy(): void;
}

const consoleHandlers: FeedbackHandlers = {
  toast: (text) => console.info('[toast]', text),
  confirm: async () => false,
  showBusy: () => {},
  hideBusy: () => {},
};

let handlers: FeedbackHandlers = consoleHandlers;

export function setFeedbackHandlers(h: FeedbackHandlers | null): void {
  handlers = h ?? consoleHandlers;
}

export function toast(text: string, opts?: ToastOptions): void {
  handlers.toast(text, opts);
}

export function confirmDialog(opts: ConfirmOptions): Promise<boolean> {
  return handlers.confirm(opts);
}

export function showBusy(title: string): void {
  handlers.showBusy(title);
}

export function hideBusy(): void {
  handlers.hideBusy();
}
