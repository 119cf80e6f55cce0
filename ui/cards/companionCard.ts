// The companion card for a finished focus run, 600 × 400 at scale 1.
import { dateStr } from '../domain/dates';
import { drawSparkStar, fillTextAlign, roundRect, wrapText } from './draw';
import { cardFont, waitForCardFonts } from './fonts';
import { domCanvas, openSurface, type CanvasFactory, type CardCanvas } from './surface';
import { shareWatermark } from './watermark';

export interface CompanionCardData {
  icon?: string;
  start: number;
  total: number;
  mins: number;
  streak: number;
  bookNote?: string;
}

const F_ICON = cardFont(56);
const F_DATE = cardFont(15);
const F_MAIN = cardFont(26, true);
const F_STREAK = cardFont(19, true);
const F_NOTE = cardFont(16);
const F_MARK = cardFont(14);

export function drawCompanionCard(ctx: CanvasRenderingContext2D, data: CompanionCardData): void {
  const g = ctx.createLinearGradient(0, 0, 600, 400);
  g.addColorStop(0, '#fff3d6');
  g.addColorStop(0.5, '#ffe1ec');
  g.addColorStop(1, '#dcefff');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 600, 400);

  const dots: Array<[number, number, string]> = [
    [60, 70, '#ffd28a'],
    [540, 90, '#ffb3c8'],
    [90, 322, '#a9d8ff'],
    [520, 332, '#c9b6ff'],
  ];
  for (const [x, y, c] of dots) {
    ctx.beginPath();
    ctx.arc(x, y, 15, 0, Math.PI * 2);
    ctx.fillStyle = c;
    ctx.fill();
  }
  drawSparkStar(ctx, 120, 140, 11);
  drawSparkStar(ctx, 482, 152, 11);
  drawSparkStar(ctx, 300, 58, 11);

  ctx.save();
  roundRect(ctx, 36, 46, 528, 308, 30);
  ctx.fillStyle = 'rgba(255,255,255,.88)';
  ctx.fill();
  ctx.setLineDash([2, 7]);
  ctx.lineWidth = 3;
  ctx.strokeStyle = '#ffb3c8';
  ctx.stroke();
  ctx.restore();

  ctx.font = F_ICON;
  ctx.fillStyle = '#000';
  fillTextAlign(ctx, data.icon || '🧸', 300, 132, 'center');

  ctx.font = F_DATE;
  ctx.fillStyle = '#b07a9a';
  const start = Number.isFinite(data.start) ? new Date(data.start) : new Date();
  fillTextAlign(ctx, `📅 ${dateStr(start)}`, 300, 162, 'center');

  ctx.save();
  ctx.font = F_MAIN;
  ctx.fillStyle = '#6b4a1f';
  ctx.shadowColor = 'rgba(255,180,90,.45)';
  ctx.shadowBlur = 8;
  wrapText(ctx, `专注 ${data.mins} 分钟 · 完成 ${data.total} 🍅`, 300, 210, 480, 36, 99, 'center');
  ctx.restore();
  ctx.shadowBlur = 0;
  ctx.shadowColor = 'transparent';

  ctx.font = F_STREAK;
  ctx.fillStyle = '#e08aa8';
  fillTextAlign(ctx, `✨ 学伴连续打卡 ${data.streak} 天`, 300, 262, 'center');

  if (data.bookNote) {
    ctx.font = F_NOTE;
    ctx.fillStyle = '#7a6a55';
    wrapText(ctx, `📖 ${data.bookNote}`, 300, 304, 470, 26, 99, 'center');
  }

  ctx.font = F_MARK;
  ctx.fillStyle = 'rgba(120,110,90,.6)';
  fillTextAlign(ctx, shareWatermark(), 300, 378, 'center');
}

export async function buildCompanionCardCanvas(
  data: CompanionCardData,
  make: CanvasFactory = domCanvas,
): Promise<CardCanvas> {
  await waitForCardFonts([F_ICON, F_DATE, F_MAIN, F_STREAK, F_NOTE, F_MARK]);
  const { canvas, ctx } = openSurface(make, 600, 400, 1);
  drawCompanionCard(ctx, data);
  return canvas;
}
