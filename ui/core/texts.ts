// The table of interface texts, with an optional runtime override (globalThis.__LUMORA_RUNTIME__.texts).
export interface TourText {
  title: string;
  text: string;
}

export interface Texts {
  brand: { name: string };
  shareWatermark: string;
  dataMgmtNotice: string;
  footer: string;
  footerHtml: string;
  guide: { welcomeSub: string };
  tour: TourText[];
  alarmHint: string;
  rateHint: string;
  settingsHint: string;
  cloudSyncHint: string;
  privacyGate: { title: string; sub: string };
  pomodoro: string[];
  seo: {
    title: string;
    description: string;
    keywords: string;
    ogTitle: string;
    ogDescription: string;
    ogImage: string;
  };
}

const BUILT_IN: Texts = {
  brand: { name: 'Lumora' },
  shareWatermark: 'Lumora · 家长的养育成长助手',
  dataMgmtNotice: '导出备份本机用户内容（JSON 文件）；导入覆盖当前同名数据。',
  footer: 'Lumora · 数据保存在本机，换设备前请先导出备份或同步到云端',
  footerHtml:
    '<p>作息、打卡、食谱与计划都只写在这台电脑上；登录账号后可选择把副本保存到云端。</p>' +
    '<p>遇到问题或有好点子，欢迎在「我的」页面提交反馈。</p>',
  guide: { welcomeSub: '专为中国父母打造的养育成长助手！' },
  tour: [
    { title: '设置项目', text: '个人档案，作息表，每日任务，闹钟，短期目标，阅读计划，万能计划' },
    { title: '今日一览', text: '置顶目标醒目倒计时。作息表一键加闹钟。打卡自动统计本周完成率。短期目标时刻提醒。' },
    { title: '膳食助手', text: '智能推荐一周食谱。膳食指南、营养查询、BMI记录、海量菜单食材。打分选出最爱菜品。' },
    { title: '学伴专注', text: '陪伴孩子一起专注。设好时间自动走番茄钟，生成有评分的陪伴记录。' },
    { title: '万能计划', text: '有独立的阅读计划与阅读记录，还有通用的万能计划。' },
    { title: '一键打印', text: '勾选模块生成带姓名、格式统一的打印稿，方便贴墙上。' },
    {
      title: '数据管理',
      text: '导出备份数据到本地；导入覆盖当前同名数据。恢复示例数据可根据示例熟悉功能。一键清空则回到空白状态，使用前请备份。',
    },
    { title: '时光机', text: '按年按月记录每一次重要节点与成就。' },
    { title: '我的', text: '个性化设置与账号相关功能全在这里。' },
  ],
  alarmHint: '📱 今日作息表中可一键添加闹钟',
  rateHint: '完成率 ≥80% 优秀 · 60%-80% 良好 · <60% 需要调整节奏',
  settingsHint: '📅每天/💼工作日/🎉节假日/1️⃣单次闹钟',
  cloudSyncHint: '换设备后可「从云端拉取」恢复数据。',
  privacyGate: {
    title: 'Lumora 温馨提示',
    sub: '如同意以上内容，请点击「同意」并开始使用我们的产品和服务，我们尽全力保护您的个人信息安全。',
  },
  pomodoro: [
    '专注25分钟，休息5分钟，循环进行',
    '把手机/平板放远一点',
    '休息时起来动一动、喝口水、看看远处',
    '一天完成 4 个番茄就非常棒啦！',
  ],
  seo: {
    title: 'Lumora - 家长的养育成长助手',
    description: '作息打卡、每周食谱、番茄钟学伴、阅读与万能计划、成长时光机，帮家长把孩子的每一天安排得井井有条。',
    keywords: '作息表,打卡,儿童食谱,番茄钟,阅读计划,成长记录',
    ogTitle: 'Lumora - 家长的养育成长助手',
    ogDescription: '作息打卡、每周食谱、番茄钟学伴与成长时光机。',
    ogImage: '/icons/icon-512.png',
  },
};

type Plain = Record<string, unknown>;

function isObj(v: unknown): v is Plain {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function deepCopy<T>(v: T): T {
  return JSON.parse(JSON.stringify(v)) as T;
}

/** Objects merge key by key; an array or a scalar in the override replaces the built-in value whole. */
export function deepMerge(base: unknown, over: unknown): unknown {
  if (isObj(base) && isObj(over)) {
    const out: Plain = { ...base };
    for (const k of Object.keys(over)) out[k] = k in base ? deepMerge(base[k], over[k]) : over[k];
    return out;
  }
  return over === undefined ? base : over;
}

let builtInCopy: Texts | null = null;
let runtimeSeen: { texts?: unknown } | null = null;
let mergedFor: unknown = undefined;
let merged: Texts | null = null;

function runtimeObject(): { texts?: unknown } | null {
  if (runtimeSeen) return runtimeSeen;
  const r = (globalThis as { __LUMORA_RUNTIME__?: unknown }).__LUMORA_RUNTIME__;
  if (isObj(r)) runtimeSeen = r as { texts?: unknown };
  return runtimeSeen;
}

export function getTexts(): Texts {
  if (!builtInCopy) builtInCopy = deepCopy(BUILT_IN);
  const over = runtimeObject()?.texts;
  if (!isObj(over)) return builtInCopy;
  if (merged && mergedFor === over) return merged;
  mergedFor = over;
  merged = deepMerge(builtInCopy, over) as Texts;
  return merged;
}
