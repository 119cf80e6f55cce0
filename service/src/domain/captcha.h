#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lumora::domain {

struct Captcha {
    std::string token;
    std::string svg;
};

// Picture codes: drawn as bent, broken strokes among strokes of clutter (no text in the markup), kept in
// memory, valid for a few minutes and for one answer only, right or wrong.
class CaptchaStore {
  public:
    // A non-empty `fixedAnswer` (already checked by checkFixedCaptchaAnswer) gives every picture that
    // answer; test harnesses use it to answer codes they cannot read. Otherwise answers are random.
    explicit CaptchaStore(std::string fixedAnswer = {}, int64_t lifetimeMs = 5 * 60 * 1000,
                          size_t maxLive = 20000)
        : fixedAnswer_(std::move(fixedAnswer)), lifetimeMs_(lifetimeMs), maxLive_(maxLive) {}
    Captcha issue(int64_t nowMs);
    bool redeem(const std::string& token, const std::string& answer, int64_t nowMs);

  private:
    struct Entry {
        std::string answer;
        int64_t expiresAt;
    };
    void prune(int64_t nowMs);
    std::string fixedAnswer_;
    int64_t lifetimeMs_;
    size_t maxLive_;
    std::mutex mutex_;
    std::map<std::string, Entry> live_;
};

std::string drawCaptchaSvg(const std::string& answer);

// The characters a picture can show.
std::string captchaAlphabet();

// A fixed answer must be drawable and answerable: 1 to 8 characters of the alphabet, in either case.
// Answers it in the stored (upper) case, or nullopt when it is not usable.
std::optional<std::string> checkFixedCaptchaAnswer(const std::string& text);

}  // namespace lumora::domain
