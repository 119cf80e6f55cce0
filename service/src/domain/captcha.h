#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace lumora::domain {

struct Captcha {
    std::string token;
    std::string svg;
};

// Picture codes: drawn as jittered strokes (no text in the markup), kept in memory, valid for a few minutes
// and for one answer only, right or wrong.
class CaptchaStore {
  public:
    explicit CaptchaStore(int64_t lifetimeMs = 5 * 60 * 1000, size_t maxLive = 20000)
        : lifetimeMs_(lifetimeMs), maxLive_(maxLive) {}
    Captcha issue(int64_t nowMs);
    bool redeem(const std::string& token, const std::string& answer, int64_t nowMs);
    // Test seam: the answer of a live token, without consuming it.
    std::string peekAnswer(const std::string& token);

  private:
    struct Entry {
        std::string answer;
        int64_t expiresAt;
    };
    void prune(int64_t nowMs);
    int64_t lifetimeMs_;
    size_t maxLive_;
    std::mutex mutex_;
    std::map<std::string, Entry> live_;
};

std::string drawCaptchaSvg(const std::string& answer);

}  // namespace lumora::domain
