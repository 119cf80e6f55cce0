// libFuzzer target: what a client controls in a request, from the target and the body's bytes (plain,
// gzip or brotli, cut into arbitrary reads) to the JSON members the routes read. Never crashes, never holds
// more than the limit, and a body the decoder passes is exactly what a second, whole-body inflate gives.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/api.h"
#include "http/body_decoder.h"
#include "http/compression.h"
#include "http/message.h"
#include "http/prepared_body.h"
#include "http/static_files.h"

namespace {
constexpr size_t kLimit = 64 * 1024;

// zlib in one call, for comparison; empty when it fails or passes the limit.
std::string inflateWhole(std::string_view in) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return {};
    std::string out(kLimit + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    bool whole = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return whole && out.size() <= kLimit ? out : std::string();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::http;
    if (size < 3) return 0;
    const auto coding = static_cast<Coding>(data[0] % 3);
    const size_t cut = data[1];  // bytes per read, 1..256
    const size_t headLength = std::min<size_t>(data[2], size - 3);
    const std::string head(reinterpret_cast<const char*>(data) + 3, headLength);
    const std::string_view body(reinterpret_cast<const char*>(data) + 3 + headLength, size - 3 - headLength);

    // The request target and header values.
    Request req;
    if (parseTarget(head, req.path, req.params)) {
        (void)req.get_param_value("anonId");
        (void)resolveInsideRoot("/nonexistent-root", req.path);
    }
    (void)pickEncoding(head);
    (void)etagMatches(head, "\"abc\"");
    (void)parseContentEncoding(head);

    // The body, read in slices of `cut` bytes.
    BodyDecoder decoder(coding, kLimit, 100);
    bool ok = true;
    for (size_t at = 0; ok && at < body.size(); at += cut + 1) ok = decoder.feed(body.substr(at, cut + 1));
    ok = ok && decoder.finish();
    if (decoder.body().size() > kLimit) std::abort();
    if (!ok) return 0;
    if (coding == Coding::Identity && decoder.body() != body) std::abort();
    if (coding == Coding::Gzip) {
        // A second method must agree whenever it can decode the whole body within the limit.
        std::string whole = inflateWhole(body);
        if (!whole.empty() && whole != decoder.body()) std::abort();
    }

    // The JSON handling every route goes through.
    req.method = "POST";
    req.headers.emplace("Content-Type", "application/json");
    req.headers.emplace("x-anon-id", head.substr(0, 8));
    req.body = std::move(decoder.body());
    auto parsed = parseBody(req, kLimit);
    if (!parsed) return 0;
    for (const char* name : {"anonId", "username", "kind", "text", "code"})
        (void)textMember(*parsed, name, false, 128);
    (void)optionalAnonId(req, &*parsed);
    Response res;
    sendJson(res, *parsed);
    return 0;
}
