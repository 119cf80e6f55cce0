// The member card, 360 × 220 at scale 2. Only the account number, the invite code, the invitee count
// and the growth level appear on it; the anonymous identifier never does.
import { getTexts } from '../core/texts';
import { fillTextAlign, roundRect } from './draw';
import { cardFont, waitForCardFonts } from './fonts';
import { domCanvas, openSurface, type CanvasFactory, type CardCanvas } from './surface';
import { shareWatermark } from './watermark';

export interface MemberCardData {
  numId?: string;
  inviteCode?: string;
  invitees?: number;
  growth?: { level?: number; points?: number } | null;
}

const F_BRAND = cardFont(18, true);
const F_SPROUT = cardFont(22);
const F_NUM = cardFont(20, true);
const F_LABEL = cardFont(10);
const F_VALUE = cardFont(14, true);
const F_MARK = cardFont(10);

function brandName(): string {
  try {
    const n = getTexts().brand?.name;
    return typeof n === 'string' && n !== '' ? n : 'Lumora';
  } catch {
    return 'Lumora';
  }
}

function item(ctx: CanvasRenderingContext2D, label: string, value: string, x: number, y: number): void {
  ctx.font = F_LABEL;
  ctx.fillStyle = 'rgba(45,90,63,.6)';
  ctx.fillText(label, x, y);
  ctx.font = F_VALUE;
  ctx.fillStyle = '#1f4430';
  ctx.fillText(value, x, y + 16);
}

export function drawMemberCard(ctx: CanvasRenderingContext2D, data: MemberCardData): void {
  ctx.clearRect(0, 0, 360, 220);
  roundRect(ctx, 0, 0, 360, 220, 16);
  const g = ctx.createLinearGradient(0, 0, 360, 220);
  g.addColorStop(0, '#eafbe7');
  g.addColorStop(1, '#bfe6c8');
  ctx.fillStyle = g;
  ctx.fill();
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = 'rgba(80,150,90,.4)';
  ctx.stroke();

  ctx.font = F_BRAND;
  ctx.fillStyle = '#2d5a3f';
  ctx.fillText(brandName(), 52, 32);
  ctx.font = F_SPROUT;
  ctx.fillText('🌱', 18, 33);

  ctx.beginPath();
  ctx.moveTo(18, 44);
  ctx.lineTo(342, 44);
  ctx.lineWidth = 1;
  ctx.strokeStyle = 'rgba(80,150,90,.25)';
  ctx.stroke();

  ctx.font = F_NUM;
  ctx.fillStyle = '#2d5a3f';
  ctx.fillText(`会员号 ${data.numId || '—'}`, 18, 74);

  const level = data.growth?.level ?? 1;
  const points = data.growth?.points ?? 0;
  item(ctx, '邀请码', data.inviteCode || '—', 18, 104);
  item(ctx, '已邀请', `${data.invitees ?? 0} 人`, 190, 104);
  item(ctx, '会员成长', `Lv.${level} · ${points}`, 18, 150);

  ctx.font = F_MARK;
  ctx.fillStyle = 'rgba(45,90,63,.55)';
  fillTextAlign(ctx, shareWatermark(), 342, 206, 'right');
}

export async function buildMemberCardCanvas(
  data: MemberCardData,
  make: CanvasFactory = domCanvas,
): Promise<CardCanvas> {
  await waitForCardFonts([F_BRAND, F_SPROUT, F_NUM, F_LABEL, F_VALUE, F_MARK]);
  const { canvas, ctx } = openSurface(make, 360, 220, 2);
  drawMemberCard(ctx, data);
  return canvas;
}
