// Download of an update installer: fetched over HTTPS, checked against the publisher's signature, then saved
// as update.<extension> in the update folder.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/signature.h"

namespace lumora {

struct DownloadSettings {
    std::chrono::milliseconds time_limit{30000};  // for the whole exchange, signature included
    std::string ca_bundle;                        // empty: the system's trust store
    std::optional<PublicKey> publisher_key;       // nullopt: no update can be verified
    const std::atomic<bool>* cancel = nullptr;
};

// The text after the last "." of the whole address, or the whole address when it has none.
std::string_view address_extension(std::string_view url);
bool is_plain_extension(std::string_view extension);

// Fetches the address and "<address>.sig", verifies the detached signature and writes the file. Nothing is
// written unless every step succeeds. Answers the saved file's path.
Result<std::filesystem::path> download_update(std::string_view url, const std::filesystem::path& folder,
                                              const DownloadSettings& settings);

}  // namespace lumora
