#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "store/storage.h"

namespace lumora::domain {

struct Captcha {
    std::string token;
    std::string svg;
};

// Picture codes: drawn as bent, broken strokes among strokes of clutter (no text in the markup), kept in
// the storage's shared state (any instance answers a code another one drew), valid for a few minutes and
// for one answer only, right or wrong.
class CaptchaStore {
  public:
    // A non-empty `fixedAnswer` (already checked by checkFixedCaptchaAnswer) gives every picture that
    // answer; test harnesses use it to answer codes they cannot read. Otherwise answers are random.
    explicit CaptchaStore(store::SharedState& state, std::string fixedAnswer = {},
                          int64_t lifetimeMs = 5 * 60 * 1000)
        : state_(state), fixedAnswer_(std::move(fixedAnswer)), lifetimeMs_(lifetimeMs) {}
    Captcha issue(int64_t nowMs);
    bool redeem(const std::string& token, const std::string& answer, int64_t nowMs);

  private:
    store::SharedState& state_;
    std::string fixedAnswer_;
    int64_t lifetimeMs_;
};

std::string drawCaptchaSvg(const std::string& answer);

// The characters a picture can show.
std::string captchaAlphabet();

// A fixed answer must be drawable and answerable: 1 to 8 characters of the alphabet, in either case.
// Answers it in the stored (upper) case, or nullopt when it is not usable.
std::optional<std::string> checkFixedCaptchaAnswer(const std::string& text);

}  // namespace lumora::domain
