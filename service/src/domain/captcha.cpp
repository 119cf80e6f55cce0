#include "domain/captcha.h"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "domain/ids.h"

namespace lumora::domain {

namespace {
// A small stroke font on a 4 × 6 grid: each glyph is a list of polylines.
using Line = std::vector<std::pair<double, double>>;
struct Glyph {
    char ch;
    std::vector<Line> lines;
};

const std::vector<Glyph>& font() {
    static const std::vector<Glyph> glyphs = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{1, 3.5}, {3, 3.5}}}},
        {'C', {{{4, 0.5}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5.5}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
        {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
        {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5}}, {{1.5, 2.5}, {4, 6}}}},
        {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', {{{0, 0}, {1, 6}, {2, 2}, {3, 6}, {4, 0}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
        {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
        {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
        {'2', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}}},
        {'3', {{{0, 0}, {4, 0}, {2, 2.5}, {3, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'4', {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}},
        {'5', {{{4, 0}, {0, 0}, {0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}}}},
        {'7', {{{0, 0}, {4, 0}, {1.5, 6}}}},
        {'8',
         {{{1, 0},
           {3, 0},
           {4, 1},
           {4, 2},
           {3, 3},
           {1, 3},
           {0, 4},
           {0, 5},
           {1, 6},
           {3, 6},
           {4, 5},
           {4, 4},
           {3, 3}},
          {{1, 3}, {0, 2}, {0, 1}, {1, 0}}}},
        {'9', {{{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0, 6}}}},
    };
    return glyphs;
}

double uniform(double lo, double hi) {
    return lo + (hi - lo) * (randombytes_uniform(10001) / 10000.0);
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}
}  // namespace

std::string drawCaptchaSvg(const std::string& answer) {
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40">)"
        R"(<rect width="120" height="40" fill="#f4f1ea"/>)";
    for (int i = 0; i < 5; ++i) {
        svg += "<path d=\"M" + num(uniform(0, 120)) + " " + num(uniform(0, 40)) + " Q" +
               num(uniform(0, 120)) + " " + num(uniform(0, 40)) + " " + num(uniform(0, 120)) + " " +
               num(uniform(0, 40)) + "\" stroke=\"#b9ad98\" stroke-width=\"1\" fill=\"none\"/>";
    }
    double x = 10;
    for (char ch : answer) {
        const Glyph* g = nullptr;
        for (auto& cand : font())
            if (cand.ch == ch) g = &cand;
        if (!g) continue;
        double sx = uniform(3.6, 4.6), sy = uniform(3.8, 4.6), angle = uniform(-0.35, 0.35);
        double ox = x + uniform(-2, 2), oy = uniform(4, 9);
        std::string d;
        for (auto& line : g->lines) {
            for (size_t k = 0; k < line.size(); ++k) {
                double lx = (line[k].first - 2) * sx + uniform(-0.6, 0.6);
                double ly = (line[k].second - 3) * sy + uniform(-0.6, 0.6);
                double px = ox + 8 + lx * std::cos(angle) - ly * std::sin(angle);
                double py = oy + 13 + lx * std::sin(angle) + ly * std::cos(angle);
                d += (k == 0 ? "M" : "L") + num(px) + " " + num(py) + " ";
            }
        }
        const char* colours[] = {"#2f4858", "#6b3e26", "#33658a", "#3d5a40", "#5b3c88"};
        svg += "<path d=\"" + d + "\" stroke=\"" + colours[randombytes_uniform(5)] +
               "\" stroke-width=\"2.4\" stroke-linecap=\"round\" stroke-linejoin=\"round\" fill=\"none\"/>";
        x += 26;
    }
    for (int i = 0; i < 20; ++i)
        svg += "<circle cx=\"" + num(uniform(0, 120)) + "\" cy=\"" + num(uniform(0, 40)) +
               "\" r=\"0.9\" fill=\"#8a7f6e\"/>";
    svg += "</svg>";
    return svg;
}

std::string captchaAlphabet() {
    std::string alphabet;
    for (auto& g : font()) alphabet.push_back(g.ch);
    return alphabet;
}

std::optional<std::string> checkFixedCaptchaAnswer(const std::string& text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    const std::string alphabet = captchaAlphabet();
    std::string upper;
    for (char c : text) {
        const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        if (alphabet.find(u) == std::string::npos) return std::nullopt;
        upper.push_back(u);
    }
    return upper;
}

Captcha CaptchaStore::issue(int64_t nowMs) {
    std::string answer = fixedAnswer_.empty() ? randomFrom(captchaAlphabet(), 4) : fixedAnswer_;
    Captcha c{randomToken(), drawCaptchaSvg(answer)};
    std::lock_guard lock(mutex_);
    prune(nowMs);
    if (live_.size() >= maxLive_) live_.erase(live_.begin());  // a flood only evicts random other tokens
    live_[c.token] = Entry{answer, nowMs + lifetimeMs_};
    return c;
}

bool CaptchaStore::redeem(const std::string& token, const std::string& answer, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(token);
    if (it == live_.end()) return false;
    Entry e = it->second;
    live_.erase(it);  // one answer per picture, right or wrong
    if (e.expiresAt < nowMs) return false;
    std::string upper;
    for (char c : answer) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    return upper == e.answer;
}

void CaptchaStore::prune(int64_t nowMs) {
    for (auto it = live_.begin(); it != live_.end();)
        it = it->second.expiresAt < nowMs ? live_.erase(it) : std::next(it);
}

}  // namespace lumora::domain
