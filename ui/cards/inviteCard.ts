// The invite card with the user's invite code, 360 × 200 at scale 2.
import { fillTextAlign, roundRect } from './draw';
import { cardFont, monoFont, waitForCardFonts } from './fonts';
import { coverRect, invitePillLayout } from './layout';
import { loadCardImage, type ImageLoader } from './loadImage';
import { domCanvas, openSurface, type CanvasFactory, type CardCanvas } from './surface';
import { shareWatermark } from './watermark';

export interface InviteCardData {
  logo?: string | null;
  title?: string;
  inviteCode?: string;
}

const F_PAW = cardFont(28);
const F_TITLE = cardFont(18, true);
const F_LABEL = cardFont(14);
const F_CODE = monoFont(18, true);
const F_MARK = cardFont(10);

type Drawable = CanvasImageSource & { width: number; height: number };

function drawBackground(ctx: CanvasRenderingContext2D): void {
  roundRect(ctx, 0, 0, 360, 200, 22);
  const g = ctx.createLinearGradient(0, 0, 360, 200);
  g.addColorStop(0, '#eef1f2');
  g.addColorStop(0.55, '#e7edec');
  g.addColorStop(1, '#e4eae6');
  ctx.fillStyle = g;
  ctx.fill();
  ctx.lineWidth = 3;
  ctx.strokeStyle = '#c9d2d0';
  ctx.stroke();
}

function clipInner(ctx: CanvasRenderingContext2D): void {
  roundRect(ctx, 3, 3, 354, 194, 19);
  ctx.clip();
}

export function drawInviteCard(ctx: CanvasRenderingContext2D, data: InviteCardData, logo: Drawable | null): void {
  drawBackground(ctx);
  if (logo) {
    ctx.save();
    clipInner(ctx);
    const r = coverRect(logo.width, logo.height, 3, 3, 354, 194);
    ctx.drawImage(logo, r.x, r.y, r.w, r.h);
    ctx.restore();
  }

  ctx.save();
  clipInner(ctx);
  ctx.fillStyle = 'rgba(255,255,255,.5)';
  ctx.fillRect(3, 3, 354, 194);
  ctx.restore();

  ctx.beginPath();
  ctx.arc(180, 44, 29, 0, Math.PI * 2);
  ctx.fillStyle = '#fff';
  ctx.fill();
  ctx.lineWidth = 3;
  ctx.strokeStyle = '#c9d2d0';
  ctx.stroke();
  if (logo) {
    ctx.save();
    ctx.beginPath();
    ctx.arc(180, 44, 26, 0, Math.PI * 2);
    ctx.clip();
    ctx.drawImage(logo, 154, 18, 52, 52);
    ctx.restore();
  } else if (!data.logo) {
    ctx.save();
    ctx.font = F_PAW;
    ctx.textBaseline = 'middle';
    ctx.fillStyle = '#000';
    fillTextAlign(ctx, '🐾', 180, 44, 'center');
    ctx.restore();
  }

  ctx.font = F_TITLE;
  ctx.fillStyle = '#2f3a3a';
  fillTextAlign(ctx, data.title || 'Lumora', 180, 96, 'center');

  const code = data.inviteCode || '—';
  const pill = invitePillLayout(
    (text, font) => {
      ctx.font = font;
      return ctx.measureText(text).width;
    },
    code,
    F_LABEL,
    F_CODE,
  );
  ctx.save();
  roundRect(ctx, pill.x, 112, pill.width, 30, 14);
  ctx.fillStyle = '#fff';
  ctx.fill();
  ctx.setLineDash([5, 4]);
  ctx.lineWidth = 2;
  ctx.strokeStyle = '#9fb1ad';
  ctx.stroke();
  ctx.restore();
  ctx.font = F_LABEL;
  ctx.fillStyle = '#3c4a4a';
  ctx.fillText('邀请码', pill.labelX, 132);
  ctx.font = F_CODE;
  ctx.fillStyle = '#2f6f5b';
  ctx.fillText(code, pill.codeX, 132);

  ctx.font = F_MARK;
  ctx.fillStyle = 'rgba(50,60,60,.6)';
  fillTextAlign(ctx, shareWatermark(), 346, 188, 'right');
}

/** Never rejects because of the logo: a logo that does not load is left out. */
export async function buildInviteCardCanvas(
  data: InviteCardData,
  make: CanvasFactory = domCanvas,
  loadImage: ImageLoader = loadCardImage,
): Promise<CardCanvas> {
  const [, logo] = await Promise.all([
    waitForCardFonts([F_PAW, F_TITLE, F_LABEL, F_CODE, F_MARK]),
    data.logo ? loadImage(data.logo).catch(() => null) : Promise.resolve(null),
  ]);
  const { canvas, ctx } = openSurface(make, 360, 200, 2);
  drawInviteCard(ctx, data, logo);
  return canvas;
}
