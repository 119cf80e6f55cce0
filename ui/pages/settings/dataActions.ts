// The data card's bulk actions around the domain's writers: each asks first, reports the outcome, and calls
// `changed` after the store really changed so the page can read its lists again.
import { confirmDialog, hideBusy, showBusy, toast } from '../../core/feedback';
import { importAll, type ImportOutcome } from '../../domain/backup';
import { clearAllDataNow } from '../../domain/reset';
import { loadSampleData } from '../../domain/sample';
import { reLaunch } from '../../shell/router';

export const RESTORE_CONFIRM = {
  title: '恢复示例',
  content: '将覆盖全部数据（作息/任务/闹钟/目标/阅读/计划/打卡/档案/食谱/学伴记录），确定？',
};
export const CLEAR_CONFIRM = { title: '一键清空', content: '将清空全部数据（不可恢复），确定？' };

export type ActionOutcome = 'declined' | 'done' | 'failed';

/** "🔄 恢复示例": the samples wait for the recipe catalogue, so the busy indicator stays until they are written. */
export async function restoreSamples(changed: () => void): Promise<ActionOutcome> {
  if (!(await confirmDialog(RESTORE_CONFIRM))) return 'declined';
  showBusy('生成中');
  try {
    await loadSampleData();
  } catch {
    // The writer put every kind back, so the failure changed nothing.
    hideBusy();
    toast('恢复失败，请稍后重试', { icon: 'none' });
    return 'failed';
  }
  hideBusy();
  changed();
  toast('已恢复示例', { icon: 'success' });
  return 'done';
}

/** "🗑 一键清空". */
export async function clearAll(changed: () => void): Promise<ActionOutcome> {
  if (!(await confirmDialog(CLEAR_CONFIRM))) return 'declined';
  try {
    clearAllDataNow();
  } catch {
    toast('清空失败，本机存储出错，数据未改动', { icon: 'none' });
    return 'failed';
  }
  changed();
  toast('已清空', { icon: 'success' });
  return 'done';
}

export const SETTINGS_PATH = '/pages/settings/index';

/**
 * "📥 导入" with the file the chooser gave. Once the success toast has shown, the others are told and the
 * settings page opens afresh at its top, as a new page reading the imported records.
 */
export function importFile(file: File | Blob, changed: () => void): Promise<ImportOutcome> {
  return importAll({
    pickFile: async () => file,
    afterImport: () => {
      changed();
      reLaunch(SETTINGS_PATH);
    },
  });
}
