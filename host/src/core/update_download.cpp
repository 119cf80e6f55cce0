/*
 * Fetches an installer and its signature into memory, verifies them and then writes the file. The
 * address and key checks run before any traffic, and both requests go through https_get with one
 * shared deadline and cancel flag. The folder is created and the file written after
 * signature_matches has accepted the bytes, so a failure before that point saves nothing.
 */
#include "core/update_download.h"

#include <algorithm>

#include "core/file_write.h"
#include "core/https_client.h"

namespace lumora {

namespace {

constexpr std::size_t kSignatureBytes = 64;

bool is_https(std::string_view url) {
    constexpr std::string_view kPrefix = "https://";
    if (url.size() <= kPrefix.size()) return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        const char c = url[i];
        if (((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c) != kPrefix[i]) return false;
    }
    return true;
}

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

std::string_view address_extension(std::string_view url) {
    const auto dot = url.find_last_of('.');
    return dot == std::string_view::npos ? url : url.substr(dot + 1);
}

// The extension ends up in the saved file's name, so separators, dots and query text must not
// pass.
bool is_plain_extension(std::string_view extension) {
    return !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

Result<std::filesystem::path> download_update(std::string_view url, const std::filesystem::path& folder,
                                              const DownloadSettings& settings) {
    if (!is_https(url)) return Error{"download_and_open only accepts https:// addresses"};
    const auto extension = address_extension(url);
    if (!is_plain_extension(extension))
        return Error{"the address does not end in a file extension of letters and digits: \"" +
                     std::string(extension) + "\""};
    if (!settings.publisher_key)
        return Error{"this build has no publisher key, so the download cannot be verified and is not opened"};

    // Fixed once for both requests: if the file takes 20 of 30 seconds, the signature has 10 left.
    const auto deadline = std::chrono::steady_clock::now() + settings.time_limit;
    HttpsRequest request{std::string(url), deadline, settings.ca_bundle, 0, settings.cancel};
    auto file = https_get(request);
    if (!file) return Error{file.error()};
    if (!is_success(file->status))
        return Error{"the download failed: the server answered with status " + std::to_string(file->status)};

    request.url = std::string(url) + ".sig";
    // Bounds the signature's answer while it is being received; the exact length of 64 bytes is
    // checked further down.
    request.max_bytes = 4096;
    auto signature = https_get(request);
    if (!signature) return Error{"the download's signature could not be fetched: " + signature.error()};
    if (!is_success(signature->status))
        return Error{"the download has no signature (status " + std::to_string(signature->status) +
                     "); it was not saved"};
    if (signature->body.size() != kSignatureBytes)
        return Error{"the download's signature is malformed; the download was not saved"};
    if (!signature_matches(file->body, signature->body, *settings.publisher_key))
        return Error{"the download's signature does not match the publisher; the download was not saved"};

    if (auto created = create_folder(folder); !created) return Error{created.error()};
    const auto target = folder / ("update." + std::string(extension));
    // Writes the same bytes in memory that were verified, with no second fetch in between.
    if (auto written = write_file_replacing(target, file->body); !written) return Error{written.error()};
    return target;
}

}  // namespace lumora
