import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildWeekRecipeCanvas } from './weekRecipeCard';
import { buildMemberCardCanvas } from './memberCard';
import { buildCompanionCardCanvas } from './companionCard';
import { buildInviteCardCanvas } from './inviteCard';
import { recordingCanvas } from '../test/recordingCanvas';

const week = {
  age: '6-12 岁（小学·猛长期）',
  kcal: '1400-2000 千卡/天',
  protein: '25-40 g/天',
  days: ['周一', '周二', '周三', '周四', '周五', '周六', '周日'],
  breakfast: ['小米粥、鸡蛋饼', '', '', '', '', '', ''],
  dinner: ['一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥天地玄黄宇宙洪荒日月盈昃辰宿列张', '', '', '', '', '', ''],
};

describe('weekly menu card', () => {
  it('is 1440 × 1148 pixels for seven days', async () => {
    const rec = recordingCanvas();
    const c = await buildWeekRecipeCanvas(week, () => rec.canvas);
    expect([c.width, c.height]).toEqual([1440, 1148]);
    expect(rec.calls).toContain('setTransform(2,0,0,2,0,0)');
  });

  it('puts the rows 70 apart and cuts a long dinner to three lines in its column', async () => {
    const rec = recordingCanvas(14);
    await buildWeekRecipeCanvas(week, () => rec.canvas);
    const at = (t: string) => rec.texts.find((c) => c.text === t);
    expect(at('Lumora · 本周食谱（6-12 岁（小学·猛长期））')).toMatchObject({ x: 24, y: 38, font: 'bold 22px sans-serif' });
    expect(at('1400-2000 千卡/天  |  25-40 g/天')).toMatchObject({ x: 24, y: 54 });
    expect(at('周一')).toMatchObject({ x: 32, y: 110 });
    expect(at('周日')).toMatchObject({ x: 32, y: 88 + 70 * 6 + 22 });
    const dinner = rec.texts.filter((c) => c.x === 404 && c.y >= 110 && c.y < 180);
    expect(dinner.map((d) => d.y)).toEqual([110, 128, 146]);
    expect(dinner.every((d) => Array.from(d.text).length * 14 <= 300)).toBe(true);
  });
});

describe('member card', () => {
  it('shows a dash without an account number and defaults the growth', async () => {
    const rec = recordingCanvas();
    const c = await buildMemberCardCanvas({ numId: '', inviteCode: '', invitees: 0, growth: null }, () => rec.canvas);
    expect([c.width, c.height]).toEqual([720, 440]);
    const texts = rec.texts.map((t) => t.text);
    expect(texts).toContain('会员号 —');
    expect(texts).toContain('Lv.1 · 0');
    expect(texts).toContain('0 人');
  });
});

describe('companion card', () => {
  it('draws no book line without a note and keeps the watermark at 378', async () => {
    const rec = recordingCanvas();
    await buildCompanionCardCanvas({ start: new Date(2026, 2, 4, 9).getTime(), total: 2, mins: 50, streak: 3 }, () => rec.canvas);
    expect(rec.texts.some((t) => t.text.startsWith('📖'))).toBe(false);
    expect(rec.texts.find((t) => t.text === '📅 2026-03-04')).toBeTruthy();
    expect(rec.texts.find((t) => t.text.startsWith('Lumora ·'))?.y).toBe(378);
  });
});

describe('invite card', () => {
  it('resolves with the paw and a dash code when there is no logo and no code', async () => {
    const rec = recordingCanvas();
    const c = await buildInviteCardCanvas({ logo: null, title: '', inviteCode: '' }, () => rec.canvas);
    expect([c.width, c.height]).toEqual([720, 400]);
    const texts = rec.texts.map((t) => t.text);
    expect(texts).toEqual(expect.arrayContaining(['🐾', 'Lumora', '邀请码', '—']));
    expect(rec.texts.find((t) => t.text === '—')?.font).toBe("bold 18px 'Courier New', monospace");
    expect(rec.texts.find((t) => t.text === '邀请码')?.font).toBe('14px sans-serif');
  });

  it('leaves a broken logo out and still resolves', async () => {
    const rec = recordingCanvas();
    const load = vi.fn(async () => null);
    await buildInviteCardCanvas({ logo: 'http://127.0.0.1:9/none.png', title: 'T', inviteCode: 'X' }, () => rec.canvas, load);
    expect(load).toHaveBeenCalledOnce();
    expect(rec.calls.some((c) => c.startsWith('drawImage'))).toBe(false);
    expect(rec.texts.some((t) => t.text === '🐾')).toBe(false);
  });
});

afterEach(() => vi.restoreAllMocks());
