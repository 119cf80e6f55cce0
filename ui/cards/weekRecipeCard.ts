// The weekly menu card: a table of the week's breakfasts and main meals, 720 wide at scale 2.
import { wrapText } from './draw';
import { cardFont, waitForCardFonts } from './fonts';
import { weekRecipeCardH } from './layout';
import { domCanvas, openSurface, type CanvasFactory, type CardCanvas } from './surface';

export interface WeekRecipeData {
  age: string;
  kcal: string;
  protein: string;
  days: string[];
  breakfast: string[];
  dinner: string[];
}

export const WEEK_CARD_W = 720;
export const WEEK_CARD_SCALE = 2;
export { weekRecipeCardH };

const F_TITLE = cardFont(22, true);
const F_TEXT = cardFont(14);
const F_BOLD = cardFont(14, true);

/** Draws the card onto a context already scaled to layout units. */
export function drawWeekRecipe(ctx: CanvasRenderingContext2D, data: WeekRecipeData): void {
  const n = data.days.length;
  const H = weekRecipeCardH(n);
  ctx.fillStyle = '#fffaf2';
  ctx.fillRect(0, 0, WEEK_CARD_W, H);

  ctx.fillStyle = '#b45309';
  ctx.font = F_TITLE;
  ctx.fillText(`Lumora · 本周食谱（${data.age}）`, 24, 38);

  ctx.fillStyle = '#92400e';
  ctx.font = F_TEXT;
  ctx.fillText(`${data.kcal}  |  ${data.protein}`, 24, 54);

  ctx.fillStyle = '#fde68a';
  ctx.fillRect(24, 60, 672, 28);
  ctx.fillStyle = '#92400e';
  ctx.font = F_BOLD;
  ctx.fillText('星期', 32, 79);
  ctx.fillText('早餐', 174, 79);
  ctx.fillText('正餐', 404, 79);

  for (let i = 0; i < n; i++) {
    const y = 88 + 70 * i;
    ctx.fillStyle = '#475569';
    ctx.font = F_BOLD;
    ctx.fillText(data.days[i] ?? '', 32, y + 22);

    ctx.fillStyle = '#1f2937';
    ctx.font = F_TEXT;
    wrapText(ctx, data.breakfast[i] ?? '', 174, y + 22, 220, 18, 3);
    wrapText(ctx, data.dinner[i] ?? '', 404, y + 22, 300, 18, 3);

    ctx.strokeStyle = '#f1f5f9';
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(24, y + 70);
    ctx.lineTo(696, y + 70);
    ctx.stroke();
  }
}

export async function buildWeekRecipeCanvas(
  data: WeekRecipeData,
  make: CanvasFactory = domCanvas,
): Promise<CardCanvas> {
  await waitForCardFonts([F_TITLE, F_TEXT, F_BOLD]);
  const { canvas, ctx } = openSurface(make, WEEK_CARD_W, weekRecipeCardH(data.days.length), WEEK_CARD_SCALE);
  drawWeekRecipe(ctx, data);
  return canvas;
}
