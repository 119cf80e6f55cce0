// One wrapper per service endpoint: the exact path, body and header of each call.
import { config } from '../core/config';
import type { Growth } from '../core/mine';
import { request } from './request';

/** Reply members as the service sends them; callers check each before use. */
export interface SignInReply {
  anonId?: string;
  numId?: string;
  inviteCode?: string;
  growth?: Partial<Growth>;
  wxBindReward?: number;
  dyBindReward?: number;
  [extra: string]: unknown;
}

export interface AccountStateReply {
  growth?: Partial<Growth>;
  numId?: string;
  createdAt?: string | number;
  inviteCode?: string;
  username?: string;
  wxNick?: string;
  dyNick?: string;
  wxBound?: boolean;
  douyinBound?: boolean;
  profile?: { logo?: string | null; title?: string };
  invitedBy?: string;
  invitees?: number;
  [extra: string]: unknown;
}

export interface CaptchaReply {
  token?: string;
  svg?: string;
}

export interface GrowthReply {
  growth?: Partial<Growth>;
  alreadyBound?: boolean;
  alreadyToday?: boolean;
  alreadyDone?: boolean;
  reward?: number;
  [extra: string]: unknown;
}

export interface FeedbackLastReply {
  feedback?: { content?: string; status?: string; replied?: boolean; reply?: string } | null;
}

export interface FeedbackFields {
  content: string;
  type?: string;
  contact?: string;
  anonId?: string;
}

export interface OkReply {
  ok?: boolean;
  error?: string;
  [extra: string]: unknown;
}

export interface NotifyListReply {
  list?: { id?: string | number; title?: string; content?: string }[];
}

export interface ArticlesReply {
  articles?: { slug?: string; title?: string; bodyHtml?: string; updatedAt?: string | number }[];
}

export interface CloudDataReply {
  data?: unknown;
  /** When the cloud copy of this kind was last written, ms since the epoch. */
  updatedAt?: number;
}

export interface TextCensorReply {
  ok?: boolean;
  hit?: boolean;
}

export interface ResetPasswordFields {
  username: string;
  numLast4: string;
  newPwd: string;
  captchaToken: string;
  captchaAnswer: string;
}

const product = (): string => config.product;

function withAnon<T>(path: string, body: Record<string, unknown>, anonId: string): Promise<T | null> {
  return request<T>(path, { method: 'POST', body: { ...body, anonId }, anonId });
}

export const loginAccount = (username: string, password: string, anonId: string) =>
  withAnon<SignInReply>('mine/login', { username, password, product: product() }, anonId);

export const loginWxWeb = (code: string, anonId: string) =>
  withAnon<SignInReply>('mine/wx-web-login', { code, product: product(), platform: 'web' }, anonId);

export const loginDouyinWeb = (code: string, anonId: string, channel: string) =>
  withAnon<SignInReply>('mine/douyin-login', { code, product: product(), platform: 'web', channel }, anonId);

export const loginWxApp = (code: string, anonId: string) =>
  withAnon<SignInReply>('mine/wx-app-login', { code, product: product(), platform: 'android' }, anonId);

export const loginDouyinApp = (code: string, anonId: string) =>
  withAnon<SignInReply>('mine/douyin-login', { code, product: product(), platform: 'android', channel: 'app' }, anonId);

export const loginWx = (code: string, anonId: string) =>
  withAnon<SignInReply>('mine/wx-login', { code, product: product(), platform: 'wx-mp' }, anonId);

export function loginDouyinMp(code: string, anonId: string, anonCode?: string) {
  const body: Record<string, unknown> = { code, product: product(), platform: 'tt-mp' };
  if (anonCode !== undefined && anonCode !== null && anonCode !== '') body.anonCode = anonCode;
  return withAnon<SignInReply>('mine/douyin-mp-login', body, anonId);
}

export const syncAccount = (anonId: string) => request<AccountStateReply>('mine/sync', { anonId });

export const bindAccount = (anonId: string, username: string, password: string) =>
  withAnon<unknown>('mine/bind', { username, password }, anonId);

export const renameAccount = (anonId: string, username: string) =>
  withAnon<unknown>('mine/rename', { username }, anonId);

export const changePassword = (anonId: string, currentPwd: string, newPwd: string) =>
  withAnon<unknown>('mine/change-password', { currentPwd, newPwd }, anonId);

export const getCaptcha = () => request<CaptchaReply>('mine/captcha');

export function resetPassword(fields: ResetPasswordFields) {
  const { username, numLast4, newPwd, captchaToken, captchaAnswer } = fields;
  return request<unknown>('mine/reset-password', {
    method: 'POST',
    body: { username, numLast4, newPwd, captchaToken, captchaAnswer },
  });
}

export const bindInvite = (anonId: string, code: string) => withAnon<GrowthReply>('mine/invite', { code }, anonId);

export const shareGrowthApi = (anonId: string) => withAnon<GrowthReply>('mine/share', {}, anonId);

export const reviewDone = (anonId: string) => withAnon<GrowthReply>('mine/review', {}, anonId);

export const feedbackLast = (anonId: string) => request<FeedbackLastReply>('mine/feedback/last', { anonId });

export function submitFeedback(fields: FeedbackFields) {
  return request<OkReply>('feedback', { method: 'POST', body: { ...fields, productSlug: product() } });
}

export function notifyList(anonId: string) {
  return request<NotifyListReply>(
    `notifications?anonId=${encodeURIComponent(anonId ?? '')}&product=${product()}`,
  );
}

export const docsArticles = (productCode: string) =>
  request<ArticlesReply>(`docs/articles?product=${encodeURIComponent(productCode ?? '')}`);

/** The user's own logo and header title (custom branding), kept with the account. */
export const uploadBranding = (logo: string | null, title: string, anonId: string) =>
  withAnon<unknown>('mine/profile', { logo, title, product: product() }, anonId);

export const saveCloudData = (kind: string, data: unknown, anonId: string) =>
  withAnon<unknown>('mine/data', { kind, data, product: product() }, anonId);

/** Kind names are plain ASCII words; anything else is encoded rather than trusted. */
export const getCloudData = (kind: string, anonId: string) =>
  request<CloudDataReply>(`mine/data?kind=${/^[A-Za-z]+$/.test(kind) ? kind : encodeURIComponent(kind)}`, { anonId });

export const textCensor = (text: string, anonId: string) =>
  withAnon<TextCensorReply>('mine/text-censor', { text, product: product() }, anonId);

/** "mine/" + name: POST with a body, else GET; the anonymous-id header only when passed. */
export function mineApi<T = unknown>(name: string, body?: object, anonId?: string) {
  const opts: { method: string; body?: object; anonId?: string } = { method: body ? 'POST' : 'GET' };
  if (body) opts.body = body;
  if (anonId) opts.anonId = anonId;
  return request<T>(`mine/${name}`, opts);
}
