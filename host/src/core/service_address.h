// The remote service's address: chosen at start from the command line, the environment or the build
// default, and checked before anything else runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumora {

// Checks that `text` is an http or https origin (scheme://host[:port], at most one trailing "/") and answers
// it normalised: scheme and host in lower case, no default port, no trailing "/". The error says what is
// wrong with it.
Result<std::string> normalise_service_origin(std::string_view text);

struct ServiceAddress {
    std::string origin;  // normalised
    std::string source;  // "--service", "LUMORA_SERVICE" or "the build default"
};

// Picks the address from `--service URL` / `--service=URL` in `args` (the arguments after the program's
// name), else from `env_value` (LUMORA_SERVICE, when set), else from `build_default`. The error is the
// one-line message for the user: it names the bad value and where it came from.
Result<ServiceAddress> choose_service_address(const std::vector<std::string_view>& args,
                                              std::optional<std::string_view> env_value,
                                              std::string_view build_default);

}  // namespace lumora
