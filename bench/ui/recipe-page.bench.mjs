#!/usr/bin/env node
// Meals page benchmark in Debian's Chromium against the web edition:
//  1. time from showing the page to the weekly table drawn, with a 5,000-recipe catalogue in the caches
//     (a cold load of /recipe, and an in-app switch from the Today page);
//  2. time to draw and PNG-encode the weekly menu card (click on "📷 保存为图片" until the picture reaches
//     the desktop bridge, which is the moment the encoded image is handed over).
// Usage: node bench/ui/recipe-page.bench.mjs [runs]   (E2E_BASE=<address> reuses a running service)

/** Envelope text of a JSON-text payload, as the interface stores its records. */
const kindText = (value) => JSON.stringify({ data: JSON.stringify(value) });

const RUNS = Number(process.argv[2] ?? 10);
const N = 5000;
const MAINS = ['水产', '肉食', '禽蛋', '菌豆', '蔬果', '谷物'];
const EFFECTS = ['补脑益智', '骨骼发育', '健脾开胃', '清肝明目', '安神助眠', '增强免疫', '清热解暑', '滋补养身'];
const FORMS = ['汤', '羹', '粥', '主食面点', '点心小吃', '药膳', '饮品'];

function catalogue() {
  const list = [];
  for (let i = 0; i < N; i++) {
    const breakfast = i % 3 === 0;
    list.push({
      id: `r${i}`,
      name: `测试菜${i}`,
      meal: breakfast ? 'breakfast' : 'dinner',
      stage: ['3-6', '6-12', '12-15', '15-18'].filter((_, k) => (i + k) % 2 === 0),
      type: !breakfast && i % 5 === 0 ? 'soup' : '',
      tags: [MAINS[i % 6], EFFECTS[i % 8], FORMS[i % 7]],
      allergy: i % 17 === 0 ? ['花生'] : [],
      ingredients: [`鸡蛋 ${i % 3 + 1}个`, '番茄 1个', '葱 少许'],
      steps: ['备料。', '下锅。', '出锅。'],
    });
  }
  return list;
}

function weekOf(list) {
  const b = list.filter((r) => r.meal === 'breakfast');
  const d = list.filter((r) => r.meal === 'dinner' && r.stage.includes('6-12'));
  const week = {};
  for (let day = 0; day < 7; day++) {
    week[day] = { breakfast: [b[day * 2].id, b[day * 2 + 1].id], dinner: [d[day * 3].id, d[day * 3 + 1].id, d[day * 3 + 2].id] };
  }
  return week;
}

const list = catalogue();
const store = {
  mp_first_boot_v1: JSON.stringify({ data: '1' }),
  mp_cache_recipes: kindText({ ts: 1, list, stats: null }),
  mp_cache_ingredients: kindText({ ts: 1, list: [{ id: 'egg', name: '鸡蛋', alias: ['鸡子'] }] }),
  mp_cache_nutrients: kindText({ ts: 1, data: { 鸡蛋: { kcal: 144 } } }),
  mp_kind_recipe: kindText({ health: [], stage: '6-12', weeks: { 0: weekOf(list) }, weekOffset: 0, mealRatings: {} }),
};

// Marks the moment the weekly table first holds dishes.
function watchWeek() {
  window.__weekAt = null;
  const check = () => {
    if (window.__weekAt === null && document.querySelector('[data-card=week] .w-dish')) window.__weekAt = performance.now();
  };
  new MutationObserver(check).observe(document, { childList: true, subtree: true });
}

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const med = s[Math.floor(s.length / 2)];
  return `median ${med.toFixed(1)} ms, min ${s[0].toFixed(1)}, max ${s[s.length - 1].toFixed(1)} (n=${s.length})`;
}

async function main() {
  let svc = null;
  if (!process.env.E2E_BASE) {
    const { startService } = await import('../../ui/e2e/run.mjs');
    svc = await startService();
    process.env.E2E_BASE = svc.base;
  }
  const lib = await import('../../ui/e2e/lib.mjs');
  const cold = [];
  const warm = [];
  const card = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const { page, context } = await lib.openPage('/recipe', { store, host: true, viewport: { width: 1280, height: 900 } });
      await context.addInitScript(watchWeek);
      await page.reload();
      await page.waitForFunction(() => window.__weekAt !== null, null, { timeout: 60000 });
      cold.push(await page.evaluate(() => window.__weekAt));

      // In-app: from the Today page to the Meals page through the navigation bar.
      await page.goto(lib.BASE + '/today');
      await page.waitForSelector('nav, .nav-bar, [data-nav]');
      const t = await page.evaluate(async () => {
        window.__weekAt = null;
        const t0 = performance.now();
        const link = [...document.querySelectorAll('a, button')].find((e) => e.textContent?.includes('食谱'));
        link?.click();
        await new Promise((res) => {
          const tick = () => (window.__weekAt !== null ? res() : requestAnimationFrame(tick));
          tick();
        });
        return window.__weekAt - t0;
      });
      warm.push(t);

      const drawMs = await page.evaluate(async () => {
        const btn = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('保存为图片'));
        const before = window.__hostCalls.length;
        const t0 = performance.now();
        btn.click();
        await new Promise((res) => {
          const tick = () => (window.__hostCalls.length > before ? res() : setTimeout(tick, 1));
          tick();
        });
        return performance.now() - t0;
      });
      card.push(drawMs);
      await context.close();
    }
  } finally {
    await lib.closeBrowser();
    svc?.stop();
  }
  console.log(`catalogue ${N} recipes, week of 35 dishes, Chromium ${RUNS} runs`);
  console.log(`cold load of /recipe to weekly table drawn: ${stats(cold)}`);
  console.log(`Today → Meals switch to weekly table drawn: ${stats(warm)}`);
  console.log(`weekly menu card draw + PNG encode (1440 × 1148): ${stats(card)}`);
}

await main();
