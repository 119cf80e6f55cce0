// The day and the minute every page shows, read from the clock once a second, so a window left open past
// midnight turns to the new day (and the minute-based lines move on) without a reload.
import { readonly, ref, type Ref } from 'vue';
import { nowHHMM, todayStr } from '../domain/dates';

const today = ref(todayStr());
const minute = ref(nowHHMM());
let timer: ReturnType<typeof setInterval> | undefined;

function sync(): void {
  const d = todayStr();
  if (d !== today.value) today.value = d;
  const m = nowHHMM();
  if (m !== minute.value) minute.value = m;
}

export interface DayClock {
  /** Today's local date string, YYYY-MM-DD; changes at local midnight. */
  today: Readonly<Ref<string>>;
  /** The current time as HH:MM; changes every minute. */
  minute: Readonly<Ref<string>>;
}

/** The shared day clock; its one timer runs for the whole run, like the alarm engine's. */
export function useDayClock(): DayClock {
  sync();
  timer ??= setInterval(sync, 1000);
  return { today: readonly(today), minute: readonly(minute) };
}
