// Articles, the maker's site pages, notices, the feature vote list, the text-check word list and the
// update manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "content_files.h"
#include "content_rules.h"

namespace lumora::content {
namespace {

// Tests the shipped documents for what the service and the site pages rely on: required fields,
// distinct ids, policy texts that agree with each other, and words that do not refuse the
// product's own content. The tests read the data from shippedContent(), where a document can be
// absent, so presence is tested before its contents. ASSERT ends a test where later lines would
// read a missing value, while EXPECT lets one run report several faults. articleBySlug returns a
// pointer into that data, or null, for the policy comparisons. The word tests pass both the list
// and the texts through normalised(), so both sides have the same form.
const json* articleBySlug(const std::string& slug) {
    const auto& list = shippedContent().articles;
    if (!list || !list->is_array()) return nullptr;
    for (const auto& a : *list)
        if (a.is_object() && a.value("slug", std::string()) == slug) return &a;
    return nullptr;
}

// The whole string must match, so a time after the date fails. Month and day are bounded
// separately: 2024-13-01 fails, but month lengths are not considered and 2024-02-31 passes.
bool isDate(const json& v) {
    static const std::regex date(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
    return v.is_string() && std::regex_match(v.get<std::string>(), date);
}

TEST(Articles, PolicyAndHelpArticlesAreCompleteAndUseOnlyPlainMarkup) {
    const auto& list = shippedContent().articles;
    ASSERT_TRUE(list && list->is_array()) << "articles.json is missing or not a JSON array";
    std::set<std::string> slugs;
    for (const auto& a : *list) {
        ASSERT_TRUE(a.is_object());
        // A record without a slug reads as an empty string here, so the loop goes on and the field
        // check below reports it.
        std::string slug = a.value("slug", std::string());
        EXPECT_TRUE(slugs.insert(slug).second) << "slug " << slug << " repeats";
        for (const char* field : {"slug", "title", "bodyHtml"})
            EXPECT_TRUE(a.contains(field) && a[field].is_string() && !a[field].get<std::string>().empty())
                << slug << "." << field;
        EXPECT_TRUE(a.contains("updatedAt") && isDate(a["updatedAt"])) << slug << ".updatedAt";
        // The field check above only records a failure and carries on, so the type is tested again
        // here. Without it, get<std::string>() would throw on a body that is not a string and end
        // the test early.
        if (a.contains("bodyHtml") && a["bodyHtml"].is_string()) {
            EXPECT_EQ(disallowedMarkup(a["bodyHtml"].get<std::string>()), "") << slug;
        }
    }
    // These four must exist, and further articles may be added freely. The set is filled by the
    // loop above, so this has to come after it.
    for (const char* slug : {"terms", "privacy", "minor-statement", "help"})
        EXPECT_TRUE(slugs.count(slug)) << slug;
    const json* privacy = articleBySlug("privacy");
    ASSERT_NE(privacy, nullptr);
    EXPECT_NE(privacy->value("title", std::string()).find("隐私"), std::string::npos)
        << "the privacy overlay also finds the policy by a title containing 隐私";
}

TEST(SitePages, PolicyPagesCarryTheSameTextAsTheArticles) {
    const auto& pages = shippedContent().sitePages;
    for (const char* slug : {"terms", "privacy", "minor-statement"}) {
        auto page = pages.find(slug);
        ASSERT_NE(page, pages.end()) << "site/" << slug << ".html";
        const json* article = articleBySlug(slug);
        ASSERT_NE(article, nullptr) << slug;
        const std::string& html = page->second;
        EXPECT_NE(html.find(article->value("title", std::string())), std::string::npos) << slug << " title";
        // The comparison runs one way: each run of article text must stand in the page unchanged,
        // while the page may hold more, such as its own frame. Editing a policy article therefore
        // means editing its page as well.
        for (const auto& run : textRuns(article->value("bodyHtml", std::string())))
            EXPECT_NE(html.find(run), std::string::npos) << slug << " page lacks: " << run;
        EXPECT_EQ(html.find("<script"), std::string::npos) << slug << " needs no script";
    }
}

// A family must be able to tell who holds their data and how to reach them, and what protects the child.
TEST(Articles, PolicyTextsNameTheOperatorAndTheChildrensSafeguards) {
    for (const char* slug : {"terms", "privacy", "minor-statement"}) {
        const json* article = articleBySlug(slug);
        ASSERT_NE(article, nullptr) << slug;
        // This is the text as shipped, before any setting is filled in, so the placeholders must
        // still be there literally. Replacing one with a real name in the article would fail this
        // test.
        std::string body = article->value("bodyHtml", std::string());
        // The service writes the operator's settings in here.
        for (const char* mark : {"{{operator_name}}", "{{operator_contact}}", "十四周岁", "单独同意"})
            EXPECT_NE(body.find(mark), std::string::npos) << slug << " lacks " << mark;
    }
    for (const char* slug : {"privacy", "minor-statement"}) {
        // The pointer is used without a null test because the loop above has already asserted both
        // slugs. If the two lists of slugs ever differ, this line needs its own assertion.
        std::string body = articleBySlug(slug)->value("bodyHtml", std::string());
        for (const char* needle : {"敏感个人信息", "生日、身高和体重", "云端副本", "负责人",
                                   "保存到你注销账号为止", "投诉", "注销", "15 个工作日"})
            EXPECT_NE(body.find(needle), std::string::npos) << slug << " lacks " << needle;
    }
    for (const char* page : {"privacy", "terms"}) {
        auto it = shippedContent().sitePages.find(page);
        ASSERT_NE(it, shippedContent().sitePages.end());
        // Relative, so the link works under any site prefix.
        EXPECT_NE(it->second.find("<a href=\"minor-statement\">"), std::string::npos) << page;
    }
}

TEST(SitePages, AreSelfContainedUtf8PagesReadableOnAPhone) {
    const auto& pages = shippedContent().sitePages;
    // The count is exact: the three policy pages and the feedback form. A new page must raise this
    // number, and it then falls under the checks in the loop below.
    ASSERT_EQ(pages.size(), 4u);
    for (const auto& [name, html] : pages) {
        // rfind with position 0 can match only at the very start, so this is a prefix test: even a
        // blank line or a byte order mark before the doctype fails.
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << name;
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << name;
        EXPECT_NE(html.find("name=\"viewport\""), std::string::npos) << name;
        // No outside resources: the pages are served from the service itself, also fully offline.
        EXPECT_EQ(html.find("://"), std::string::npos) << name;
        // [^>]* keeps the match inside one tag, so <button onclick= is found while ordinary prose
        // after a closing bracket is not. The whitespace before "on" stops names that merely
        // contain those letters, such as data-on, from matching.
        static const std::regex handler(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase);
        EXPECT_FALSE(std::regex_search(html, handler)) << name << " uses an inline event handler";
    }
}

TEST(SitePages, FeedbackFormPostsToTheServiceOfTheSameOrigin) {
    auto page = shippedContent().sitePages.find("feedback");
    ASSERT_NE(page, shippedContent().sitePages.end());
    const std::string& html = page->second;
    // The needles include their double quotes and must match the page source exactly, so switching
    // an attribute to single quotes fails. The path starts with a slash and names no host, which
    // keeps the request on the page's own origin.
    for (const char* needle : {"\"/api/feedback\"", "productSlug", "\"lumora\"", "application/json",
                               "<textarea", "maxlength=\"1000\"", "maxlength=\"100\""})
        EXPECT_NE(html.find(needle), std::string::npos) << needle;
    // The service accepts exactly these feedback types.
    for (const char* type : {"suggest", "bug", "praise", "other"})
        EXPECT_NE(html.find(std::string("value=\"") + type + "\""), std::string::npos) << type;
    EXPECT_EQ(html.find("innerHTML"), std::string::npos) << "replies are shown as text, never as markup";
}

TEST(Notifications, ThreeNoticesWithDistinctIds) {
    const auto& list = shippedContent().notifications;
    ASSERT_TRUE(list && list->is_array());
    EXPECT_EQ(list->size(), 3u);
    std::set<std::string> ids;
    for (const auto& n : *list) {
        // ASSERT rather than EXPECT, because the id is read as a string right after this loop and
        // a missing or non-string value would be an error there.
        for (const char* field : {"id", "title", "content"})
            ASSERT_TRUE(n.contains(field) && n[field].is_string() && !n[field].get<std::string>().empty())
                << field;
        EXPECT_TRUE(ids.insert(n["id"].get<std::string>()).second) << n["id"];
    }
}

TEST(Features, VoteListHoldsEveryFeatureTheProgramVotesOn) {
    const auto& list = shippedContent().features;
    ASSERT_TRUE(list && list->is_array());
    std::set<std::string> ids;
    for (const auto& f : *list) {
        // As with the notices, a bad field ends the test here, before the id is read below. The
        // check against the fixed ids further down runs one way, so the list may offer features
        // that are not named there.
        for (const char* field : {"id", "title", "desc"})
            ASSERT_TRUE(f.contains(field) && f[field].is_string() && !f[field].get<std::string>().empty())
                << field;
        EXPECT_TRUE(ids.insert(f["id"].get<std::string>()).second) << f["id"];
    }
    EXPECT_GE(ids.size(), 5u);
    // The mine page votes with these ids; the service refuses an id the list does not hold.
    for (const char* id :
         {"top-goal",        "daily-schedule",   "quick-reminder",  "task-checkin", "checkin-rate",
          "short-goal",      "growth-track",     "nutrition-query", "manual-menu",  "smart-menu",
          "weekly-recipe",   "ingredient-intro", "meal-rating",     "fav-dish",     "recipe-count",
          "companion-focus", "auto-pomodoro",    "distract-record", "focus-score",  "companion-log",
          "companion-share", "reading-plan",     "universal-plan",  "time-machine", "print",
          "data-io",         "data-sync",        "account-sync",    "personalize",  "member-growth",
          "invite-reward"})
        EXPECT_TRUE(ids.count(id)) << id;
}

// Lower-case letters and digits and every non-ASCII character except punctuation and spaces, as the text
// check compares them.
std::string normalised(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // The cast matters: a byte of a Chinese character is negative where char is signed, and
        // passing a negative value to isalnum or tolower is undefined.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of a UTF-8 character: 小 starts with 0xE5, so three bytes
        // are taken together. For example, "Top-10 小米！" becomes "top10小米".
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (n == 1) {
            if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
        } else {
            // If the text ends inside a character, substr returns the shorter rest instead of
            // throwing, and the loop then ends. Of the prefixes below, E2 80 covers U+2000–203F,
            // which includes curly quotes, dashes and the ellipsis.
            std::string_view ch = text.substr(i, n);
            // CJK punctuation (U+3000–303F) and full-width punctuation begin with these bytes.
            bool punctuation =
                ch.rfind("\xE3\x80", 0) == 0 || ch.rfind("\xEF\xBC", 0) == 0 || ch.rfind("\xE2\x80", 0) == 0;
            if (!punctuation) out += ch;
        }
        i += n;
    }
    return out;
}

// Both fields hold normalised text, so they can be searched only in text that went through
// normalised() too. allowed is empty for a line without a tilde.
struct ListedWord {
    std::string word;
    std::vector<std::string> allowed;  // phrases in which the word is ordinary language
};

// Entries of words.txt: "word ~ phrase ~ phrase", compared normalised.
std::vector<ListedWord> listedWords() {
    std::vector<ListedWord> words;
    const auto& file = shippedContent().words;
    // An absent list yields no words instead of an error; both tests below fail on an empty
    // result.
    if (!file) return words;
    std::istringstream in(*file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            size_t cut = line.find('~', start);
            // Without a further tilde, cut is npos and substr takes the rest of the line. For "ab
            // ~ cab" the first cut is 3 and gives "ab", then start is 4 and the rest gives "cab".
            // Normalising removes the spaces around the tilde and a carriage return at the line
            // end.
            parts.push_back(normalised(line.substr(start, cut == std::string::npos ? cut : cut - start)));
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        // parts holds at least one element, because the loop pushes before it can break. A line
        // whose word normalises to nothing is dropped, since an empty string would be found in
        // every text.
        if (!parts[0].empty()) words.push_back({parts[0], {parts.begin() + 1, parts.end()}});
    }
    return words;
}

TEST(Words, AModestListWithoutSingleCharacters) {
    auto words = listedWords();
    EXPECT_GE(words.size(), 40u);
    std::set<std::string> seen;
    for (const auto& [w, allowed] : words) {
        // The check matches inside longer text, so a single character would refuse ordinary sentences.
        EXPECT_GE(utf8Length(w), 2u) << w;
        // Words are compared in normalised form, so "A-b" and "ab" count as a repeat although the
        // lines differ.
        EXPECT_TRUE(seen.insert(w).second) << w << " repeats";
        // A phrase that does not hold its word never lets anything through.
        for (const auto& phrase : allowed)
            EXPECT_NE(phrase.find(w), std::string::npos) << w << " ~ " << phrase;
    }
}

TEST(Words, NoneOccursInTheProductsOwnTexts) {
    auto words = listedWords();
    // With an empty list the final loop would have nothing to compare and the test would pass
    // without checking anything.
    ASSERT_FALSE(words.empty());
    std::vector<std::string> texts;
    // A lambda cannot name itself while its type is being deduced, so it receives itself as self.
    // Walking an object visits its values only; keys are not collected.
    auto collect = [&](const json& v, auto&& self) -> void {
        if (v.is_string()) texts.push_back(normalised(v.get<std::string>()));
        if (v.is_array() || v.is_object())
            for (const auto& item : v) self(item, self);
    };
    const auto& c = shippedContent();
    for (const auto& f : c.recipeFiles) collect(f.list, collect);
    for (const auto* doc : {&c.ingredients, &c.notifications, &c.features})
        if (*doc) collect(**doc, collect);
    // The food names are the keys of this object, which collect would skip, so they are added
    // separately here.
    if (c.nutrients)
        for (const auto& [food, entry] : c.nutrients->items()) texts.push_back(normalised(food));
    if (c.articles)
        for (const auto& a : *c.articles)
            for (const auto& run : textRuns(a.value("bodyHtml", std::string())))
                texts.push_back(normalised(run));
    for (const auto& [w, allowed] : words) {
        auto hit = std::find_if(texts.begin(), texts.end(),
                                [&](const std::string& t) { return t.find(w) != std::string::npos; });
        // Dereferencing hit in the message is valid because the message is built only when the
        // comparison fails, and then hit is not the end iterator.
        EXPECT_EQ(hit, texts.end()) << "\"" << w << "\" would refuse the product's own text, e.g. " << *hit;
    }
}

TEST(UpdateManifest, BothPlatformsOfferTheCurrentVersion) {
    const auto& manifest = shippedContent().update;
    ASSERT_TRUE(manifest && manifest->is_object() && manifest->contains("platforms"));
    // Exactly three numeric parts are required: 1.4.0 matches, while 1.4 and v1.4.0 do not.
    static const std::regex version(R"(\d+\.\d+\.\d+)");
    for (const char* platform : {"windows", "linux"}) {
        // The key must be confirmed first, because operator[] on a const json object does not
        // insert a missing key and its behaviour is then undefined.
        ASSERT_TRUE((*manifest)["platforms"].contains(platform)) << platform;
        const json& p = (*manifest)["platforms"][platform];
        ASSERT_TRUE(p.contains("version") && p["version"].is_string());
        EXPECT_TRUE(std::regex_match(p["version"].get<std::string>(), version)) << platform;
        // The notes must have text, whereas the url below only has to be a string and may be
        // empty.
        EXPECT_TRUE(p.contains("notes") && p["notes"].is_string() && !p["notes"].get<std::string>().empty());
        EXPECT_TRUE(p.contains("url") && p["url"].is_string());
        EXPECT_TRUE(p.contains("force") && p["force"].is_boolean());
    }
}

}  // namespace
}  // namespace lumora::content
