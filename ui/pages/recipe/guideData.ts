// The dietary guide: the eight principles of the Chinese dietary guidelines (2022), the five core
// recommendations for school-age children (2022) and the daily intakes of the school-age balanced
// dietary pagoda (2022) for its three age groups.

export interface GuidePrinciple {
  title: string;
  detail: string;
}

export const EIGHT_PRINCIPLES: readonly GuidePrinciple[] = [
  {
    title: '食物多样，合理搭配',
    detail: '坚持谷类为主；每天吃谷薯类、蔬菜水果、畜禽鱼蛋奶和大豆类；平均每天 12 种以上、每周 25 种以上食物；谷类 200～300g（其中全谷物和杂豆 50～150g），薯类 50～100g。',
  },
  {
    title: '吃动平衡，健康体重',
    detail: '各年龄段都要天天运动、保持健康体重；食不过量；每周至少 5 天中等强度身体活动、累计 150 分钟以上，主动身体活动最好每天 6000 步；减少久坐，每小时起来动一动。',
  },
  {
    title: '多吃蔬果、奶类、全谷、大豆',
    detail: '餐餐有蔬菜，每天不少于 300g，深色蔬菜占 1/2；天天吃水果，每天 200～350g，果汁不能代替鲜果；每天奶制品相当于液态奶 300ml 以上；经常吃全谷物、大豆制品，适量吃坚果。',
  },
  {
    title: '适量吃鱼、禽、蛋、瘦肉',
    detail: '鱼、禽、蛋和瘦肉平均每天 120～200g；每周最好吃鱼 2 次或 300～500g，蛋类 300～350g，畜禽肉 300～500g；吃鸡蛋不弃蛋黄；少吃深加工、烟熏和腌制肉制品。',
  },
  {
    title: '少盐少油，控糖限酒',
    detail: '成年人每天食盐不超过 5g，烹调油 25～30g；添加糖每天不超过 50g，最好 25g 以下；反式脂肪酸每天不超过 2g；不喝或少喝含糖饮料；儿童青少年不应饮酒。',
  },
  {
    title: '规律进餐，足量饮水',
    detail: '一日三餐定时定量、天天吃早餐，不暴饮暴食、不偏食挑食；足量饮水、少量多次，温和气候下低身体活动水平成年男性每天 1700ml、女性 1500ml；首选白水或茶水，不用饮料代替白水。',
  },
  {
    title: '会烹会选，会看标签',
    detail: '选择新鲜、营养素密度高的食物；学会阅读食品标签，合理选择预包装食品；学习烹饪、传承传统饮食；在外就餐不忘适量与平衡。',
  },
  {
    title: '公筷分餐，杜绝浪费',
    detail: '选择新鲜卫生的食物，不食用野生动物；生熟分开，熟食二次加热要热透；从分餐公筷做起；珍惜食物，按需备餐，提倡分餐不浪费。',
  },
];

export const CORE_RECOMMENDATIONS: readonly string[] = [
  '主动参与食物选择和制作，提高营养素养。',
  '吃好早餐，合理选择零食，培养健康饮食行为。',
  '天天喝奶，足量饮水，不喝含糖饮料，禁止饮酒。',
  '多户外活动，少视屏时间，每天 60 分钟以上的中高强度身体活动。',
  '定期监测体格发育，保持体重适宜增长。',
];

export interface PagodaRow {
  layer: string;
  food: string;
  amount: string;
}

export interface PagodaTable {
  heading: string;
  rows: readonly PagodaRow[];
}

interface AgeAmounts {
  grain: string;
  wholeGrain: string;
  tuber: string;
  veg: string;
  fruit: string;
  meat: string;
  fish: string;
  egg: string;
  milk: string;
  soy: string;
  nut: string;
  salt: string;
  oil: string;
  water: string;
}

function rowsOf(a: AgeAmounts): PagodaRow[] {
  return [
    { layer: '1 谷薯', food: '谷类', amount: `${a.grain}（其中全谷物和杂豆 ${a.wholeGrain}）` },
    { layer: '1 谷薯', food: '薯类', amount: a.tuber },
    { layer: '2 蔬果', food: '蔬菜', amount: a.veg },
    { layer: '2 蔬果', food: '水果', amount: a.fruit },
    { layer: '3 动物', food: '畜禽肉', amount: a.meat },
    { layer: '3 动物', food: '水产品', amount: a.fish },
    { layer: '3 动物', food: '蛋类', amount: a.egg },
    { layer: '4 奶豆', food: '奶及奶制品', amount: a.milk },
    { layer: '4 奶豆', food: '大豆', amount: a.soy },
    { layer: '4 奶豆', food: '坚果', amount: a.nut },
    { layer: '5 油盐', food: '盐', amount: a.salt },
    { layer: '5 油盐', food: '油', amount: a.oil },
    { layer: '饮水', food: '白水', amount: a.water },
  ];
}

export const PAGODA_TABLES: readonly PagodaTable[] = [
  {
    heading: '6-10 岁（能量 1400-1600 kcal/d）',
    rows: rowsOf({
      grain: '150～200g',
      wholeGrain: '30～70g',
      tuber: '25～50g',
      veg: '300g',
      fruit: '150～200g',
      meat: '40g',
      fish: '40g',
      egg: '25～40g',
      milk: '300g',
      soy: '105g/周',
      nut: '50g/周',
      salt: '<4g',
      oil: '20～25g',
      water: '800～1000ml',
    }),
  },
  {
    heading: '11-13 岁（能量 1800-2000 kcal/d）',
    rows: rowsOf({
      grain: '225～250g',
      wholeGrain: '30～70g',
      tuber: '25～50g',
      veg: '400～450g',
      fruit: '200～300g',
      meat: '50g',
      fish: '50g',
      egg: '40～50g',
      milk: '300g',
      soy: '105g/周',
      nut: '50～70g/周',
      salt: '<5g',
      oil: '25～30g',
      water: '1100～1300ml',
    }),
  },
  {
    heading: '14-17 岁（能量 2000-2400 kcal/d）',
    rows: rowsOf({
      grain: '250～300g',
      wholeGrain: '50～100g',
      tuber: '50～100g',
      veg: '450～500g',
      fruit: '300～350g',
      meat: '50～75g',
      fish: '50～75g',
      egg: '50g',
      milk: '300g',
      soy: '105～175g/周',
      nut: '50～70g/周',
      salt: '<5g',
      oil: '25～30g',
      water: '1200～1400ml',
    }),
  },
];
