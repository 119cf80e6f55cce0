/*
 * Compresses whole texts in memory with gzip or Brotli and reads from an Accept-Encoding header
 * which of the two to send. Both compressors size the output buffer up front, finish in one call
 * and return an empty string on failure.
 */
#include "http/compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace lumora::http {

std::string gzipCompress(std::string_view data) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string brotliCompress(std::string_view data) {
    // size goes in as the buffer's capacity and comes back as the compressed length. A bound of 0
    // means that none could be computed, hence the fallback.
    size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = data.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

Encoding pickEncoding(std::string_view header) {
    bool br = false, gzip = false;
    size_t pos = 0;
    while (pos < header.size()) {
        size_t comma = header.find(',', pos);
        auto token =
            header.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        pos = comma == std::string_view::npos ? header.size() : comma + 1;
        auto semi = token.find(';');
        auto name = token.substr(0, semi);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        bool refused = false;
        if (semi != std::string_view::npos) {
            auto params = token.substr(semi + 1);
            auto q = params.find("q=");
            if (q != std::string_view::npos) {
                auto v = params.substr(q + 2);
                // Only a zero weight counts: "q=0" and "q=0.000" refuse, "q=0.5" does not.
                refused = v.rfind("0", 0) == 0 && v.find_first_of("123456789") == std::string_view::npos;
            }
        }
        if (refused) continue;
        if (name == "br") br = true;
        if (name == "gzip" || name == "x-gzip") gzip = true;
    }
    // Weights are not ranked, so "gzip, br;q=0.1" still gives Brotli.
    return br ? Encoding::Brotli : gzip ? Encoding::Gzip : Encoding::Identity;
}

}  // namespace lumora::http
