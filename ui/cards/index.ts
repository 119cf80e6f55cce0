// Share cards: drawing, picture delivery and the texts that report the outcome.
export { fillTextAlign, wrapText, roundRect, drawSparkStar } from './draw';
export { wrapLines, invitePillLayout, weekRecipeCardH, type MeasureFn, type FontMeasureFn } from './layout';
export { domCanvas, toPngDataUrl, type CanvasFactory, type CardCanvas } from './surface';
export { buildWeekRecipeCanvas, drawWeekRecipe, type WeekRecipeData } from './weekRecipeCard';
export { buildCompanionCardCanvas, drawCompanionCard, type CompanionCardData } from './companionCard';
export { buildInviteCardCanvas, drawInviteCard, type InviteCardData } from './inviteCard';
export { buildMemberCardCanvas, drawMemberCard, type MemberCardData } from './memberCard';
export { saveCardImage, shareCardImage, type SaveResult } from './deliver';
export { showLongPressImgMask, LONG_PRESS_MASK_ID } from './longPressMask';
export { shareWatermark } from './watermark';
export {
  errorText,
  saveResultText,
  saveFailedText,
  drawFailedText,
  shareSuccessText,
  shareFailedText,
  shareWithReward,
  type ShareRewardReply,
  type SaveWording,
} from './messages';
