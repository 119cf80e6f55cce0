import { beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';

// The seen list is read once per run and the running state lives for the run: each test gets fresh modules.
async function freshTour() {
  vi.resetModules();
  const bus = await import('../core/bus');
  const tour = await import('./tour');
  const ended: unknown[] = [];
  bus.subscribe('tour:ended', (flow) => ended.push(flow));
  return { tour, ended };
}

const SEEN = 'mp_tour_seen_flows_v1';
const stored = (value: unknown) => JSON.stringify({ data: JSON.stringify(value) });

describe('tour flows', () => {
  it('the main flow lights the five navigation buttons, the logo and the time machine, with their texts', async () => {
    const { tour } = await freshTour();
    const steps = tour.getTourSteps('main');
    expect(steps.map((s) => s.title)).toEqual(['今日一览', '膳食助手', '学伴专注', '万能计划', '设置项目', '我的', '时光机']);
    expect(steps.map((s) => s.target).slice(0, 5)).toEqual(
      ['today', 'recipe', 'companion', 'plan', 'settings'].map((k) => `[data-nav-key="${k}"]`),
    );
    expect(steps[6]).toMatchObject({ hint: '左右滑动这里，可打开时光机', wideHint: '点这里进入时光机，记录重要节点' });
    expect(tour.getTourSteps('settings').map((s) => s.title)).toEqual(['一键打印', '数据管理']);
    expect(tour.getTourSteps('nope')).toEqual([]);
  });

  it('steps through to "知道了", then ends, stores the flow once and announces its name', async () => {
    const { tour, ended } = await freshTour();
    const heard: string[] = [];
    tour.subscribeTour((s) => heard.push(`${s.active ? 'on' : 'off'}:${s.flow}:${s.idx}`));
    tour.startTour('settings');
    tour.nextTourStep();
    tour.nextTourStep();
    expect(heard).toEqual(['off::0', 'on:settings:0', 'on:settings:1', 'off::0']);
    expect(ended).toEqual(['settings']);
    tour.restartMainTour();
    tour.endTour();
    tour.startTour('settings');
    tour.endTour();
    expect(memoryStore().raw(SEEN)).toBe(stored(['settings', 'main']));
    expect(ended).toEqual(['settings', 'main', 'settings']);
  });

  it('next with no flow running just ends, announcing an empty name', async () => {
    const { tour, ended } = await freshTour();
    tour.nextTourStep();
    expect(ended).toEqual(['']);
    expect(memoryStore().raw(SEEN)).toBeNull();
  });
});

describe('seen flows', () => {
  beforeEach(() => memoryStore().clear());

  it.each([
    ['a list', stored(['main']), true],
    ['not a list', stored({ main: true }), false],
    ['not JSON', 'garbage', false],
    ['missing', null, false],
  ])('a stored value that is %s', async (_name, raw, mainSeen) => {
    if (raw !== null) memoryStore().setItem(SEEN, raw);
    const { tour } = await freshTour();
    expect(tour.isFlowSeen('main')).toBe(mainSeen);
  });

  it('are read once per run, and a failed write still ends the tour', async () => {
    const { tour, ended } = await freshTour();
    expect(tour.isFlowSeen('main')).toBe(false);
    memoryStore().setItem(SEEN, stored(['main']));
    expect(tour.isFlowSeen('main')).toBe(false);
    memoryStore().clear();
    memoryStore().quota = 0;
    tour.startTour('main');
    tour.endTour();
    expect(ended).toEqual(['main']);
    expect(tour.getTourState().active).toBe(false);
    expect(tour.isFlowSeen('main')).toBe(true);
  });
});

describe('placement', () => {
  const box = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });

  it.each([
    // [highlight, window, expected tip]
    ['room below', box(100, 100, 40, 40), { width: 375, height: 667 }, { top: 159, below: true, width: 320, left: 10 }],
    ['a target near the bottom of a 667 px window', box(100, 600, 40, 40), { width: 375, height: 667 }, { top: 425, below: false }],
    ['just fits below: 300 + 19 + 156 = 475 < 480', box(600, 260, 40, 40), { width: 1280, height: 550 }, { below: true, top: 319 }],
    ['just does not: 301 + 19 + 156 = 476 is not < 475', box(600, 261, 40, 40), { width: 1280, height: 545 }, { below: false, top: 86 }],
    ['above, never over the top 52 px', box(600, 150, 40, 40), { width: 1280, height: 300 }, { below: false, top: 52 }],
    ['right edge', box(1250, 10, 20, 20), { width: 1280, height: 900 }, { left: 950, pointerX: 302 }],
  ])('the tip with %s', async (_name, hl, win, expected) => {
    const { tour } = await freshTour();
    expect(tour.placeTip(hl, win)).toMatchObject(expected);
  });

  it('the tip is 88 % of a narrow window and its pointer never leaves its edge', async () => {
    const { tour } = await freshTour();
    const t = tour.placeTip(box(0, 10, 10, 10), { width: 300, height: 667 });
    expect(t.width).toBeCloseTo(264);
    expect(t.left).toBe(10);
    expect(t.pointerX).toBe(18);
    expect(tour.placeTip(box(0, 10, 10, 10), null).width).toBe(320);
    expect(tour.placeLoneTip({ width: 1280, height: 900 })).toEqual({ width: 340, bottom: 92 });
  });

  it.each([
    ['inside', box(20, 30, 100, 40), box(20, 30, 100, 40)],
    ['past the right edge', box(950, 30, 100, 40), box(900, 30, 100, 40)],
    ['left of the window', box(-30, 30, 100, 40), box(0, 30, 100, 40)],
    ['above the window', box(20, -25, 100, 40), box(20, 0, 100, 40)],
  ])('the highlight of a target %s', async (_name, target, expected) => {
    const { tour } = await freshTour();
    expect(tour.highlightBox(target, { width: 1000, height: 700 })).toEqual(expected);
  });

  it('scrolls only for a target more than 4 px outside, bringing its top to the middle', async () => {
    const { tour } = await freshTour();
    expect(tour.outOfView(box(0, -4, 10, 10), 700)).toBe(false);
    expect(tour.outOfView(box(0, -5, 10, 10), 700)).toBe(true);
    expect(tour.outOfView(box(0, 694, 10, 10), 700)).toBe(false);
    expect(tour.outOfView(box(0, 695, 10, 10), 700)).toBe(true);
    expect(tour.scrollTopFor(box(0, 900, 10, 10), 100, 700)).toBe(650);
    expect(tour.scrollTopFor(box(0, -300, 10, 10), 100, 700)).toBe(0);
  });
});
