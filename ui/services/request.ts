// The one way the interface talks to the service: JSON both ways, the product header, an optional
// anonymous-id header and a 15 s limit. This is the only module that calls fetch for the service.
import { publish } from '../core/bus';
import { config } from '../core/config';

export interface ApiError {
  status: number;
  json: Record<string, unknown>;
}

export interface RequestOptions {
  method?: string;
  body?: object;
  anonId?: string;
}

export const REQUEST_TIMEOUT_MS = 15_000;
export const NETWORK_MESSAGE = '网络异常，请检查网络后重试';
/** The service's code for an identifier whose account was deleted (status 410). */
export const ACCOUNT_DELETED = 'account_deleted';

export function networkError(): ApiError {
  return { status: 0, json: { error: 'network', message: NETWORK_MESSAGE } };
}

export function isApiError(v: unknown): v is ApiError {
  return v !== null && typeof v === 'object' && 'status' in v && 'json' in v;
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  if (text.trim() === '') return { ok: false };
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

function asObject(v: unknown): Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

/**
 * Calls "<service>/api/<path>". Resolves with the parsed JSON of a 2xx reply (null for 204, an empty
 * body or a body that is not JSON); rejects with an ApiError otherwise.
 */
export async function request<T = unknown>(path: string, options: RequestOptions = {}): Promise<T | null> {
  const opts = options ?? {};
  const url = `${config.serviceBase}/api/${path}`;
  const headers: Record<string, string> = {
    'Content-Type': 'application/json',
    'X-Product': config.product,
  };
  if (typeof opts.anonId === 'string' && opts.anonId !== '') headers['x-anon-id'] = opts.anonId;
  const hasBody = opts.body !== undefined && opts.body !== null;
  const method = typeof opts.method === 'string' && opts.method !== '' ? opts.method.toUpperCase() : hasBody ? 'POST' : 'GET';
  const init: RequestInit = { method, headers, credentials: 'omit' };
  if (hasBody && method !== 'GET' && method !== 'HEAD') init.body = JSON.stringify(opts.body);

  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  if (controller) init.signal = controller.signal;
  const timer = setTimeout(() => controller?.abort(), REQUEST_TIMEOUT_MS);

  let status: number;
  let text: string;
  try {
    const reply = await globalThis.fetch(url, init);
    status = reply.status;
    text = status === 204 ? '' : await reply.text();
  } catch {
    // Network failure, refused connection or the time limit: no usable reply.
    throw networkError();
  } finally {
    clearTimeout(timer);
  }

  const parsed = parseJson(text);
  if (status >= 200 && status <= 299) {
    return (parsed.ok ? parsed.value : null) as T | null;
  }
  const err: ApiError = { status, json: parsed.ok ? asObject(parsed.value) : {} };
  // Whichever call learns it first, the installation signs out of a deleted account.
  if (status === 410 && err.json.error === ACCOUNT_DELETED) publish('account:deleted', namedIdentifier(opts));
  throw err;
}

/** The identifier a call names: its x-anon-id header, else the body's anonId; '' when none. */
function namedIdentifier(opts: RequestOptions): string {
  if (typeof opts.anonId === 'string' && opts.anonId !== '') return opts.anonId;
  const fromBody = asObject(opts.body).anonId;
  return typeof fromBody === 'string' ? fromBody : '';
}

/** The text a caller shows for a failure: the service's message, else the caller's own text. */
export function apiErrorMessage(err: unknown, fallback: string, codes: Record<string, string> = {}): string {
  if (!isApiError(err)) return fallback;
  const json = asObject(err.json);
  if (typeof json.message === 'string' && json.message !== '') return json.message;
  if (typeof json.error === 'string' && Object.prototype.hasOwnProperty.call(codes, json.error)) return codes[json.error];
  return fallback;
}
