#pragma once

#include <string>

#include "options.h"

namespace lumora {

enum class ParseOutcome { Run, Help, Error };

// Flags win over environment variables, which win over the defaults.
ParseOutcome parseOptions(int argc, char** argv, ServiceOptions& out, std::string& message);
std::string usageText();

}  // namespace lumora
