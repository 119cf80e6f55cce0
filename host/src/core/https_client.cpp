/*
 * Runs one blocking libcurl GET per call and turns the outcome into an answer or a readable error.
 * The received bytes, the size limit and the cancel flag live in a Transfer on the stack of
 * https_get, which libcurl hands back to the two callbacks while it runs. Each callback can stop
 * the transfer through its return value, and https_get then works out which reason applies.
 */
#include "core/https_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace lumora {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Transfer {
    std::string body;
    std::size_t max_bytes = 0;
    bool too_large = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit: with max_bytes 4096 and
    // 4000 bytes held, a chunk of 97 is refused.
    if (transfer->max_bytes != 0 && transfer->body.size() + bytes > transfer->max_bytes) {
        transfer->too_large = true;
        return 0;  // stops the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(user);
    return (transfer->cancel && transfer->cancel->load()) ? 1 : 0;
}

void init_once() {
    static std::once_flag flag;
    // libcurl's global set-up has to happen before the first handle, and once, even when several
    // threads make requests.
    std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<HttpsAnswer> https_get(const HttpsRequest& request) {
    init_once();
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        request.deadline - std::chrono::steady_clock::now());
    // This also keeps a zero from reaching CURLOPT_TIMEOUT_MS, where it would mean no time limit;
    // less than a millisecond left is cut to zero and ends here too.
    if (remaining.count() <= 0) return Error{"Timeout was reached"};

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Error{"the network client could not start"};
    Transfer transfer;
    transfer.max_bytes = request.max_bytes;
    transfer.cancel = request.cancel;
    char detail[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Lumora");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls the progress function only with this set to 0, so cancelling depends on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (!request.ca_bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_bundle.c_str());

    const CURLcode code = curl_easy_perform(h);
    // Comes before the tests of code, because the short count from on_data would otherwise surface
    // as a general write error.
    if (transfer.too_large) return Error{"the answer is larger than expected"};
    if (code == CURLE_ABORTED_BY_CALLBACK) return Error{"the download was cancelled"};
    if (code != CURLE_OK) {
        std::string text = curl_easy_strerror(code);
        if (detail[0] != '\0') text += std::string(": ") + detail;
        return Error{text};
    }
    HttpsAnswer answer;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(transfer.body);
    return answer;
}

}  // namespace lumora
