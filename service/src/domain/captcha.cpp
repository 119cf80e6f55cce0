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

const char* const kInks[] = {"#2f4858", "#6b3e26", "#33658a", "#3d5a40", "#5b3c88"};

const char* anyInk() {
    return kInks[randombytes_uniform(sizeof kInks / sizeof kInks[0])];
}

struct Point {
    double x, y;
};

// One stroke piece: a smooth curve through its points, drawn like every other piece.
std::string strokePath(const std::vector<Point>& pts, double width, const char* ink) {
    std::string d = "M" + num(pts[0].x) + " " + num(pts[0].y);
    for (size_t k = 1; k < pts.size(); ++k) {
        // A control point off the straight line, so that no piece is a clean segment of the font.
        double mx = (pts[k - 1].x + pts[k].x) / 2 + uniform(-1.2, 1.2);
        double my = (pts[k - 1].y + pts[k].y) / 2 + uniform(-1.2, 1.2);
        d += " Q" + num(mx) + " " + num(my) + " " + num(pts[k].x) + " " + num(pts[k].y);
    }
    return "<path d=\"" + d + "\" stroke=\"" + ink + "\" stroke-width=\"" + num(width) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" fill=\"none\"/>";
}
}  // namespace

// Each picture bends its characters differently (scale, slant, rotation and a wave through the whole
// line), cuts every stroke into pieces drawn as separate curves in shuffled order, and crosses them with
// curves of the same inks and widths. Nothing in the markup groups the pieces by character, so fitting
// paths to the font no longer reads the answer; people read it as usual.
std::string drawCaptchaSvg(const std::string& answer) {
    std::vector<std::string> pieces;
    const double waveAmp = uniform(1.2, 2.6), waveLen = uniform(28, 46), wavePhase = uniform(0, 6.3);
    const double slant = uniform(-0.25, 0.25);
    auto warp = [&](Point p) {
        return Point{p.x, p.y + waveAmp * std::sin(p.x / waveLen * 6.283 + wavePhase)};
    };
    const double step = answer.size() > 4 ? 100.0 / static_cast<double>(answer.size()) : 24;
    double x = 10 + uniform(-2, 3) + (4 - std::min<double>(4, static_cast<double>(answer.size()))) * 6;
    for (char ch : answer) {
        const Glyph* g = nullptr;
        for (auto& cand : font())
            if (cand.ch == ch) g = &cand;
        if (!g) continue;
        double sx = uniform(3.2, 4.6), sy = uniform(3.6, 4.8), angle = uniform(-0.4, 0.4);
        double ox = x + uniform(-1.5, 1.5), oy = uniform(4, 8);
        const double width = uniform(2.2, 2.6);
        // Most pieces of a character share its ink, which keeps it readable; some take another.
        const char* ink = anyInk();
        auto place = [&](std::pair<double, double> q) {
            double lx = (q.first - 2) * sx + uniform(-0.5, 0.5);
            double ly = (q.second - 3) * sy + uniform(-0.5, 0.5);
            lx += slant * ly;
            return warp(Point{ox + 8 + lx * std::cos(angle) - ly * std::sin(angle),
                              oy + 13 + lx * std::sin(angle) + ly * std::cos(angle)});
        };
        for (auto& line : g->lines) {
            // Densify, then cut at random places into pieces of two to four points that overlap by one.
            std::vector<Point> dense;
            for (size_t k = 0; k + 1 < line.size(); ++k) {
                Point a = place(line[k]), b = place(line[k + 1]);
                const int parts = 1 + static_cast<int>(randombytes_uniform(2));
                for (int t = 0; t < parts; ++t)
                    dense.push_back(Point{a.x + (b.x - a.x) * t / parts, a.y + (b.y - a.y) * t / parts});
            }
            dense.push_back(place(line.back()));
            size_t at = 0;
            while (at + 1 < dense.size()) {
                size_t len = std::min(dense.size() - at, static_cast<size_t>(2 + randombytes_uniform(2)));
                std::vector<Point> piece(dense.begin() + static_cast<long>(at),
                                         dense.begin() + static_cast<long>(at + len));
                pieces.push_back(strokePath(piece, width + uniform(-0.2, 0.2),
                                            randombytes_uniform(4) == 0 ? anyInk() : ink));
                at += len - 1;
            }
        }
        x += step + uniform(-2.5, 1.5);
    }
    // Clutter in the characters' inks and widths: long curves across the line and short arcs.
    for (int i = 0; i < 2; ++i) {
        std::vector<Point> pts;
        double y = uniform(10, 30);
        for (int k = 0; k < 5; ++k) pts.push_back(warp(Point{-4 + k * 32.0, y + uniform(-7, 7)}));
        pieces.push_back(strokePath(pts, uniform(1.4, 1.9), anyInk()));
    }
    for (int i = 0; i < 4; ++i) {
        Point a{uniform(4, 116), uniform(4, 36)};
        std::vector<Point> pts{a, Point{a.x + uniform(-6, 6), a.y + uniform(-6, 6)},
                               Point{a.x + uniform(-7, 7), a.y + uniform(-7, 7)}};
        pieces.push_back(strokePath(pts, uniform(1.6, 2.2), anyInk()));
    }
    // The order of the pieces says nothing about which character they belong to.
    for (size_t i = pieces.size(); i > 1; --i)
        std::swap(pieces[i - 1], pieces[randombytes_uniform(static_cast<uint32_t>(i))]);

    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40">)"
        R"(<rect width="120" height="40" fill="#f4f1ea"/>)";
    for (int i = 0; i < 5; ++i) {
        svg += "<path d=\"M" + num(uniform(0, 120)) + " " + num(uniform(0, 40)) + " Q" +
               num(uniform(0, 120)) + " " + num(uniform(0, 40)) + " " + num(uniform(0, 120)) + " " +
               num(uniform(0, 40)) + "\" stroke=\"#b9ad98\" stroke-width=\"1\" fill=\"none\"/>";
    }
    for (auto& p : pieces) svg += p;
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
    state_.putCode("captcha", c.token, answer, nowMs + lifetimeMs_, nowMs);
    return c;
}

bool CaptchaStore::redeem(const std::string& token, const std::string& answer, int64_t nowMs) {
    auto expected = state_.takeCode("captcha", token, nowMs);  // one answer per picture, right or wrong
    if (!expected) return false;
    std::string upper;
    for (char c : answer) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    return upper == *expected;
}

}  // namespace lumora::domain
