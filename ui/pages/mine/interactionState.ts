// What the mine page's second half holds while it is shown: the notifications, the last feedback, the vote
// counts, the open dialogs and the feedback and invitation inputs; and the actions on them. Everything
// loaded here is loaded again each time the page is shown.
import { inject, reactive, shallowRef, watch, type InjectionKey, type ShallowRef } from 'vue';
import { policyUrls } from '../../core/config';
import { toast } from '../../core/feedback';
import { loadMine, loadReviewDone, loadReviewLaterAt, markReviewDone, markReviewLater, updateMine, type Growth } from '../../core/mine';
import { getStorePlatform } from '../../core/platform';
import { bindInvite, feedbackLast, mineApi, notifyList, reviewDone, submitFeedback } from '../../services/api';
import { CENSOR_DEFAULT_MSG, guardText } from '../../services/censor';
import { navigateTo } from '../../shell/router';
import type { MineContext } from './context';
import {
  ANDROID_STORE_URL, FEEDBACK_NETWORK_TEXT, feedbackCheckText, feedbackContentError, feedbackErrText, growthFrom, inviteCodeError, inviteErrText,
  inviteReplyText, lastFeedbackOf, noticesOf, normalInviteCode, REVIEW_LATER_DAYS, reviewDoneText, reviewDue, storeWord,
  viewerPath, VOTE_LOGIN_TEXT, voteErrText, voteReplyText, votesOf,
  type FeedbackType, type LastFeedback, type Notice, type VoteMap, type VoteReply,
} from './interactions';

export interface Dialogs {
  notify: boolean;
  feedback: boolean;
  rules: boolean;
  review: boolean;
}

export interface FeedbackForm {
  type: FeedbackType;
  content: string;
  contact: string;
  msg: { text: string; error: boolean };
  sending: boolean;
}

export interface Interactions {
  notices: ShallowRef<Notice[]>;
  lastFb: ShallowRef<LastFeedback | null>;
  votes: ShallowRef<VoteMap>;
  open: Dialogs;
  form: FeedbackForm;
  invite: { code: string };
  loadNotifies(): void;
  loadFbLast(): void;
  loadFeatures(): void;
  maybeShowReview(): void;
  /** The page is shown: load all three and decide on the rating prompt. */
  shown(): void;
  /** The page is left: dialogs close and the inputs start afresh next time. */
  left(): void;
  openNotify(): void;
  openFeedback(): void;
  submitFeedbackForm(): void;
  openFeedbackPage(): void;
  doVote(featureId: string): Promise<void>;
  doBindInvite(): Promise<void>;
  reviewGo(): void;
  reviewLater(): void;
  reviewNever(): void;
}

export const INTERACTIONS: InjectionKey<Interactions> = Symbol('mine-interactions');

export function useInteractions(): Interactions {
  const state = inject(INTERACTIONS);
  if (!state) throw new Error('mine interactions used outside the mine page');
  return state;
}

const STORE_FULL = '保存失败，存储空间可能已满';

function anonIdNow(): string {
  const id = loadMine().anonId;
  return typeof id === 'string' ? id : '';
}

function emptyForm(): FeedbackForm {
  return { type: 'suggest', content: '', contact: '', msg: { text: '', error: false }, sending: false };
}

export function createInteractions(ctx: MineContext): Interactions {
  const notices = shallowRef<Notice[]>([]);
  const lastFb = shallowRef<LastFeedback | null>(null);
  const votes = shallowRef<VoteMap>({});
  const open = reactive<Dialogs>({ notify: false, feedback: false, rules: false, review: false });
  const form = reactive<FeedbackForm>(emptyForm());
  const invite = reactive({ code: '' });

  // Only the newest load of each kind is applied, and only for the identifier it was made for: a reply
  // that arrives after a sign-out or a newer load belongs to nobody here.
  const seq = { notify: 0, fb: 0, features: 0 };

  /** A growth value from a reply, kept in the personal record of the user who asked. */
  function keepGrowth(growth: Growth | null, anonId: string): void {
    if (!growth || anonIdNow() !== anonId) return;
    try {
      updateMine({ growth });
    } catch {
      toast(STORE_FULL, { icon: 'none' });
    }
  }

  function loadNotifies(): void {
    const anonId = anonIdNow();
    if (!anonId) return;
    const n = ++seq.notify;
    const apply = (list: Notice[]): void => {
      if (n === seq.notify && anonIdNow() === anonId) notices.value = list;
    };
    notifyList(anonId).then(
      (reply) => apply(noticesOf(reply)),
      () => apply([]),
    );
  }

  function loadFbLast(): void {
    const anonId = anonIdNow();
    if (!anonId) return;
    const n = ++seq.fb;
    const apply = (fb: LastFeedback | null): void => {
      if (n === seq.fb && anonIdNow() === anonId) lastFb.value = fb;
    };
    feedbackLast(anonId).then(
      (reply) => apply(lastFeedbackOf(reply)),
      () => apply(null),
    );
  }

  function loadFeatures(): void {
    const anonId = anonIdNow();
    if (!anonId) return;
    const n = ++seq.features;
    // The identifier rides in the query only, so the service can mark today's votes of the one asking.
    mineApi(`features?anonId=${encodeURIComponent(anonId)}`).then(
      (reply) => {
        const map = votesOf(reply);
        if (map && n === seq.features && anonIdNow() === anonId) votes.value = map;
      },
      () => {
        /* the counts keep what they had */
      },
    );
  }

  function maybeShowReview(): void {
    const m = loadMine();
    const due = reviewDue(
      {
        anonId: typeof m.anonId === 'string' ? m.anonId : '',
        createdAt: m.createdAt,
        firstUseDate: m.firstUseDate,
        done: loadReviewDone(),
        laterAt: loadReviewLaterAt(),
      },
      Date.now(),
    );
    if (due) open.review = true;
  }

  // The identifier the loaded values belong to.
  let loadedFor = '';

  function loadAll(): void {
    loadedFor = anonIdNow();
    loadNotifies();
    loadFbLast();
    loadFeatures();
  }

  function shown(): void {
    loadAll();
    maybeShowReview();
  }

  // Signed in or out on the page: the last feedback and today's votes are someone else's now.
  watch(
    () => ctx.mine.value.anonId,
    (id) => {
      if ((id || '') === loadedFor) return;
      lastFb.value = null;
      votes.value = Object.fromEntries(Object.entries(votes.value).map(([k, e]) => [k, { ...e, votedToday: false }]));
      loadAll();
    },
  );

  function left(): void {
    open.notify = false;
    open.feedback = false;
    open.rules = false;
    open.review = false;
    Object.assign(form, emptyForm());
    invite.code = '';
  }

  function openNotify(): void {
    open.notify = true;
    loadNotifies();
  }

  function openFeedback(): void {
    open.feedback = true;
    loadFbLast();
  }

  function sendFeedback(content: string, contact: string): void {
    const anonId = anonIdNow();
    const done = (): void => {
      form.sending = false;
    };
    submitFeedback({ content, type: form.type, contact, anonId }).then(
      (reply) => {
        done();
        if (reply && reply.ok === true) {
          form.content = '';
          form.msg = { text: '已提交，感谢反馈！', error: false };
          loadFbLast();
          return;
        }
        const text = reply && typeof reply.error === 'string' && reply.error !== '' ? reply.error : '提交失败';
        form.msg = { text, error: true };
        toast(text, { icon: 'none' });
      },
      (err: unknown) => {
        done();
        const text = feedbackErrText(err);
        form.msg = { text, error: true };
        // A lost connection speaks on the message line alone; a refusal by the service is also toasted.
        if (text !== FEEDBACK_NETWORK_TEXT) toast(text, { icon: 'none' });
      },
    );
  }

  function submitFeedbackForm(): void {
    if (form.sending) return;
    const c = form.content.trim();
    const problem = feedbackContentError(c);
    if (problem) {
      form.msg = { text: problem, error: true };
      return;
    }
    const k = form.contact.trim();
    form.msg = { text: '提交中…', error: false };
    form.sending = true;
    guardText(feedbackCheckText(c, k), () => sendFeedback(c, k), {
      onHit() {
        // The check's own toast tells why; the line no longer claims a submission is under way.
        form.sending = false;
        form.msg = { text: '', error: false };
        toast(CENSOR_DEFAULT_MSG, { icon: 'none' });
      },
    });
  }

  function openFeedbackPage(): void {
    navigateTo(viewerPath(policyUrls.feedback));
  }

  async function doVote(featureId: string): Promise<void> {
    const m = loadMine();
    const anonId = typeof m.anonId === 'string' ? m.anonId : '';
    if (!m.username || !anonId) {
      toast(VOTE_LOGIN_TEXT, { icon: 'none' });
      return;
    }
    let reply: VoteReply | null;
    try {
      reply = await mineApi<VoteReply>('features/vote', { anonId, featureId });
    } catch (err) {
      toast(voteErrText(err), { icon: 'none' });
      return;
    }
    toast(voteReplyText(reply), { icon: 'none' });
    keepGrowth(growthFrom(reply?.growth), anonId);
    const n = reply?.votes;
    if (typeof n === 'number' && Number.isFinite(n) && anonIdNow() === anonId) {
      votes.value = { ...votes.value, [featureId]: { votes: n, votedToday: true } };
    }
    ctx.reread();
  }

  async function doBindInvite(): Promise<void> {
    const code = normalInviteCode(invite.code);
    const m = loadMine();
    const problem = inviteCodeError(code, typeof m.inviteCode === 'string' ? m.inviteCode : '');
    if (problem) {
      toast(problem, { icon: 'none' });
      return;
    }
    const anonId = typeof m.anonId === 'string' ? m.anonId : '';
    let reply: Awaited<ReturnType<typeof bindInvite>>;
    try {
      reply = await bindInvite(anonId, code);
    } catch (err) {
      toast(inviteErrText(err), { icon: 'none' });
      return;
    }
    if (anonIdNow() === anonId) {
      // Already bound earlier: the service names the inviter it kept, which is the one to show.
      const by = typeof reply?.invitedBy === 'string' && reply.invitedBy !== '' ? reply.invitedBy : code;
      const growth = growthFrom(reply?.growth);
      try {
        updateMine(growth ? { invitedBy: by, growth } : { invitedBy: by });
      } catch {
        toast(STORE_FULL, { icon: 'none' });
        return;
      }
    }
    invite.code = '';
    toast(inviteReplyText(reply, code), { icon: 'none' });
    ctx.reread();
  }

  function closeReview(): void {
    open.review = false;
  }

  function reviewGo(): void {
    const anonId = anonIdNow();
    reviewDone(anonId).then(
      (reply) => {
        keepGrowth(growthFrom(reply?.growth), anonId);
        ctx.reread();
        toast(reviewDoneText(reply), { icon: 'none' });
      },
      () => {
        /* the reward may fail quietly: the target was opened anyway */
      },
    );
    const word = storeWord(getStorePlatform());
    if (word === 'other') {
      navigateTo(viewerPath(policyUrls.feedback));
    } else {
      const target = word === 'android' ? ANDROID_STORE_URL : policyUrls.feedback;
      let opened: Window | null = null;
      try {
        opened = window.open(target, '_blank');
      } catch {
        opened = null;
      }
      if (!opened) window.location.href = target;
    }
    markReviewDone();
    closeReview();
  }

  function reviewLater(): void {
    markReviewLater(REVIEW_LATER_DAYS);
    closeReview();
  }

  function reviewNever(): void {
    markReviewDone();
    closeReview();
  }

  return {
    notices, lastFb, votes, open, form, invite,
    loadNotifies, loadFbLast, loadFeatures, maybeShowReview, shown, left,
    openNotify, openFeedback, submitFeedbackForm, openFeedbackPage,
    doVote, doBindInvite, reviewGo, reviewLater, reviewNever,
  };
}
