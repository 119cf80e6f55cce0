#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "options.h"

namespace lumora {

enum class ParseOutcome { Run, Help, Error };

// Flags win over environment variables, which win over the defaults.
ParseOutcome parseOptions(int argc, char** argv, ServiceOptions& out, std::string& message);
std::string usageText();

// "30d", "12h", "90m", "20s" or plain seconds, in milliseconds; nullopt when malformed or not positive.
std::optional<int64_t> parseDurationMs(const std::string& text);

}  // namespace lumora
