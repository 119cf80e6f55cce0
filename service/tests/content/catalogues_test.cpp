// The ingredient and nutrient catalogues behind the dish detail and the Meals page's nutrient lookup.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "content_files.h"
#include "content_rules.h"

namespace lumora::content {
namespace {

std::string report(const std::vector<std::string>& problems, size_t limit = 40) {
    std::string out;
    for (size_t i = 0; i < problems.size() && i < limit; ++i) out += "\n  " + problems[i];
    if (problems.size() > limit) out += "\n  … and " + std::to_string(problems.size() - limit) + " more";
    return out;
}

TEST(Ingredients, EveryRecordIsCompleteAndTheCatalogueIsBroad) {
    const auto& list = shippedContent().ingredients;
    ASSERT_TRUE(list.has_value()) << "ingredients.json is missing or not JSON";
    ASSERT_TRUE(list->is_array());
    std::vector<std::string> problems;
    for (const auto& i : *list)
        for (const auto& p : ingredientProblems(i))
            problems.push_back(i.value("name", json("?")).dump() + ": " + p);
    EXPECT_TRUE(problems.empty()) << report(problems);
    EXPECT_GE(list->size(), 160u);
}

TEST(Ingredients, IdsNamesAndAliasesPointToOneFoodEach) {
    const auto& list = shippedContent().ingredients;
    ASSERT_TRUE(list && list->is_array());
    std::set<std::string> ids;
    std::map<std::string, std::string> termOwner;
    std::vector<std::string> problems;
    for (const auto& i : *list) {
        if (!i.is_object() || !i.contains("name") || !i["name"].is_string()) continue;
        std::string name = i["name"].get<std::string>();
        if (i.contains("id") && i["id"].is_string() && !ids.insert(i["id"].get<std::string>()).second)
            problems.push_back("id " + i["id"].get<std::string>() + " repeats");
        std::vector<std::string> terms = {name};
        if (i.contains("alias") && i["alias"].is_array())
            for (const auto& a : i["alias"])
                if (a.is_string()) terms.push_back(a.get<std::string>());
        std::set<std::string> own;
        for (const auto& t : terms) {
            if (!own.insert(t).second) continue;  // an alias equal to the name is only redundant
            auto [it, fresh] = termOwner.emplace(t, name);
            // The dish detail links a term to the first food that owns it, so a shared term hides the other
            // food.
            if (!fresh) problems.push_back("\"" + t + "\" names both " + it->second + " and " + name);
        }
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

const Food* food(const IngredientCatalogue& c, const std::string& name) {
    for (const auto& f : c.foods())
        if (f.name == name) return &f;
    return nullptr;
}

TEST(Ingredients, EverydayFoodsCarryTheAllergensAndKindAParentExpects) {
    IngredientCatalogue c(shippedContent().ingredients.value_or(json::array()));
    using Words = std::set<std::string>;
    struct Case {
        std::string food;
        Words allergens;
        std::string group;
    };
    const std::vector<Case> cases = {
        // Soy sauce is brewed from soybeans and wheat, cooking wine and black vinegar with wheat koji or
        // bran.
        {"生抽", {"大豆", "小麦"}, ""},
        {"老抽", {"大豆", "小麦"}, ""},
        {"蒸鱼豉油", {"大豆", "小麦"}, ""},
        {"料酒", {"小麦"}, ""},
        {"醋", {"小麦"}, ""},
        {"面粉", {"小麦"}, "谷物"},
        {"面条", {"小麦"}, "谷物"},
        {"馒头", {"小麦"}, "谷物"},
        {"面包", {"小麦"}, "谷物"},
        {"豆腐", {"大豆"}, "菌豆"},
        {"豆浆", {"大豆"}, "菌豆"},
        {"腐竹", {"大豆"}, "菌豆"},
        {"毛豆", {"大豆"}, "蔬果"},
        {"鱼露", {"鱼"}, "水产"},
        {"虾皮", {"虾"}, "水产"},
        {"虾米", {"虾"}, "水产"},
        {"鱿鱼", {"贝类"}, "水产"},
        {"螃蟹", {"蟹"}, "水产"},
        {"鹌鹑蛋", {"鸡蛋"}, "禽蛋"},
        {"黄油", {"牛奶"}, ""},
        {"奶酪", {"牛奶"}, ""},
        {"核桃", {"坚果"}, ""},
        {"松子", {"坚果"}, ""},
        {"花生", {"花生"}, ""},
        {"花生油", {"花生"}, ""},
        {"香油", {"芝麻"}, ""},
        // Starchy chestnuts and coconut are not counted with the tree nuts; kelp and laver are algae, not
        // aquatic animals; a crab-flavoured mushroom is a mushroom.
        {"板栗", {}, ""},
        {"椰子", {}, "蔬果"},
        {"海带", {}, "菌豆"},
        {"紫菜", {}, "菌豆"},
        {"蟹味菇", {}, "菌豆"},
        {"葱", {}, ""},
    };
    for (const auto& k : cases) {
        const Food* f = food(c, k.food);
        ASSERT_NE(f, nullptr) << k.food;
        EXPECT_EQ(f->allergens, k.allergens) << k.food;
        EXPECT_EQ(f->group, k.group) << k.food;
    }
    const Food* oyster = food(c, "蚝油");
    ASSERT_NE(oyster, nullptr);
    EXPECT_TRUE(oyster->allergens.count("贝类"));
}

TEST(Ingredients, ANameThatHoldsAnotherFoodCarriesThatFoodsAllergens) {
    IngredientCatalogue c(shippedContent().ingredients.value_or(json::array()));
    // Names that only look like they hold another food.
    const std::set<std::string> lookalikes = {
        "蟹味菇",    // a mushroom
        "黄花菜",    // day-lily buds, not 黄花(鱼)
        "干黄花",    // the same, dried
        "血豆腐",    // pig's blood curd, no soy
        "面条鱼",    // a fish shaped like noodles
        "蛋挞皮",    // the pastry holds no egg; the egg is in the filling
        "鱼蛋",      // Cantonese for fish balls
        "玉米面粉",  // maize meal, no wheat
        "豆芽菜",    // mung-bean sprouts, while a bare 豆芽 is read as soybean sprouts
        "大豆油",    // refined soybean oil keeps no soy protein; allergen labelling exempts it
    };
    std::vector<std::string> problems;
    for (const auto& f : c.foods()) {
        for (const auto& term : f.names) {
            if (lookalikes.count(term)) continue;
            for (const Food* inner : c.foodsIn(term, &f))
                for (const auto& a : inner->allergens)
                    if (!f.allergens.count(a))
                        problems.push_back(f.name + ": \"" + term + "\" holds " + inner->name +
                                           " but lacks " + a);
        }
    }
    EXPECT_TRUE(problems.empty()) << report(problems);
}

TEST(Nutrients, FiguresArePlausibleAndNameTheirSource) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map.has_value()) << "nutrients.json is missing or not JSON";
    ASSERT_TRUE(map->is_object());
    std::vector<std::string> problems;
    for (const auto& [food, entry] : map->items())
        for (const auto& p : nutrientProblems(food, entry)) problems.push_back(p);
    EXPECT_TRUE(problems.empty()) << report(problems);
    EXPECT_GE(map->size(), 260u);
}

TEST(Nutrients, EveryFigureComesFromTheChineseFoodCompositionTables) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    for (const auto& [food, entry] : map->items())
        EXPECT_EQ(entry.value("src", std::string()), "中国食物成分表标准版（第6版）") << food;
}

TEST(Nutrients, AFoodSoldFreshCarriesTheFreshFoodsFigures) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    // Foods the tables list both fresh and dried, energy in kcal per 100 g (food code). A plain name is the
    // fresh food; dried rows are named 干….
    const std::vector<std::pair<std::string, int>> figures = {
        {"玉米", 112},      // 013101 玉米（鲜）
        {"青豆", 131},      // 042109 毛豆（鲜）[青豆]
        {"蚕豆", 111},      // 042102 蚕豆（鲜）
        {"豌豆", 111},      // 042111 豌豆（带荚，鲜）
        {"胡萝卜", 39},     // 041201 胡萝卜（红）
        {"大蒜", 128},      // 044101 大蒜（白皮，鲜）
        {"洋葱", 40},       // 044301 洋葱（鲜）
        {"油菜", 14},       // 045125 油菜
        {"菜花", 20},       // 045216 菜花（白色）
        {"菠菜", 28},       // 045301 菠菜（鲜）
        {"香菜", 33},       // 045317 香菜（鲜）
        {"百合", 166},      // 045409 百合（鲜）
        {"山药", 57},       // 047104 山药（鲜）
        {"姜", 46},         // 047301 姜（鲜）
        {"香菇", 26},       // 051019 香菇（鲜）
        {"干香菇", 274},    // 051020 香菇（干）
        {"干虫草花", 302},  // 051056 蛹虫草（干）
        {"海带", 13},       // 052002 海带（鲜）
        {"无花果", 65},     // 063908 无花果
        {"桂圆", 71},       // 065006 桂圆
        {"荔枝", 71},       // 065010 荔枝
        {"板栗", 188},      // 071008 栗子（鲜）
        {"鲍鱼", 84},       // 124101 鲍鱼
        {"扇贝", 60},       // 124111 扇贝（鲜）
        {"海参", 78},       // 129001 海参
        {"墨鱼", 83},       // 129006 墨鱼（鲜）
        {"鱿鱼", 84},       // 129008 鱿鱼（鲜）
    };
    for (const auto& [food, kcal] : figures) {
        if (!map->contains(food)) continue;
        EXPECT_EQ((*map)[food].value("kcal", json()), kcal) << food;
    }
    // Mushrooms sold fresh whose tables give only the dried figures (051031, 051036): the row must say so.
    for (const char* food : {"鸡腿菇", "茶树菇"})
        EXPECT_FALSE(map->contains(food)) << food << " would show dried figures for the fresh mushroom";
}

TEST(Nutrients, CommonFoodsOfTheMenuCanBeLookedUp) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    // The lookup's placeholder names these two; the rest are staples of almost every week's menu.
    for (const char* food :
         {"鸡蛋", "大米", "番茄", "猪里脊", "鸡胸肉", "豆腐", "牛奶", "土豆", "胡萝卜", "菠菜"})
        EXPECT_TRUE(map->contains(food)) << food;
}

TEST(Nutrients, CalciumAndIronComeWithTheFoodsTheMenuRestsOn) {
    const auto& map = shippedContent().nutrients;
    ASSERT_TRUE(map && map->is_object());
    // mg per 100 g edible part (food code); a trace (Tr) is 0. The Meals page weighs the week against the
    // child's calcium and iron needs with these.
    const std::vector<std::tuple<std::string, double, double>> figures = {
        {"牛奶", 107, 0.3},     // 101101x 纯牛奶（代表值，全脂）
        {"鸡蛋", 56, 1.6},      // 111101x 鸡蛋（代表值）
        {"豆腐", 78, 1.2},      // 031301x 豆腐（代表值）
        {"虾皮", 991, 6.7},     // 122205 虾皮
        {"菠菜", 66, 2.9},      // 045301 菠菜（鲜）
        {"猪肝", 6, 23.2},      // 081214 猪肝
        {"猪肉末", 6, 1.3},     // 081101x 猪肉（代表值，fat30g）, fat and lean together as minced
        {"牛肉末", 5, 1.8},     // 082101x 牛肉（代表值，fat9g）
        {"糯米粉", 26, 1.4},    // 012301 糯米[江米], the grain the flour is milled from
        {"黑木耳", 247, 97.4},  // 051013 木耳（干）
        {"大豆油", 13, 2.0},    // 192004 豆油, not the rapeseed oil of equal energy
        {"橄榄油", 0, 0.4},     // 192019 橄榄油, calcium Tr
    };
    for (const auto& [food, ca, fe] : figures) {
        ASSERT_TRUE(map->contains(food)) << food;
        EXPECT_EQ((*map)[food].value("ca", json()), json(ca)) << food;
        EXPECT_EQ((*map)[food].value("fe", json()), json(fe)) << food;
    }
    // Where the tables give no figure (—), or the row is garbled, the field is left out rather than guessed.
    size_t withBoth = 0;
    for (const auto& [food, entry] : map->items())
        if (entry.contains("ca") && entry.contains("fe")) ++withBoth;
    EXPECT_GE(withBoth * 100, map->size() * 95) << withBoth << " of " << map->size();
}

}  // namespace
}  // namespace lumora::content
