/*
 * Builds a reply in its plain, gzip and Brotli forms once and then answers requests from the
 * stored copies. make fills the fields; serve only picks among them, first comparing the client's
 * If-None-Match with the tag, then choosing a form by its Accept-Encoding.
 */
#include "http/prepared_body.h"

#include <sodium.h>

#include "http/compression.h"

namespace lumora::http {

PreparedBody PreparedBody::make(std::string body, std::string contentType) {
    PreparedBody p;
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                       nullptr, 0);
    // 16 hash bytes make 32 hex digits, plus the closing NUL.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    p.etag = std::string("\"") + hex + "\"";
    p.gzip = gzipCompress(body);
    p.brotli = brotliCompress(body);
    // Moved only now, because the hash and both compressors read body.
    p.identity = std::move(body);
    p.contentType = std::move(contentType);
    return p;
}

bool etagMatches(const std::string& header, const std::string& etag) {
    if (header.empty()) return false;
    size_t pos = 0;
    while (pos < header.size()) {
        size_t comma = header.find(',', pos);
        std::string tag = header.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? header.size() : comma + 1;
        while (!tag.empty() && tag.front() == ' ') tag.erase(0, 1);
        while (!tag.empty() && tag.back() == ' ') tag.pop_back();
        // The weak mark is ignored, so W/"abc" matches "abc".
        if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
        if (tag == "*" || tag == etag) return true;
    }
    return false;
}

void PreparedBody::serve(const Request& req, Response& res) const {
    // Set before the 304 branch so that this reply carries them too. "no-cache" lets a client keep
    // the body but makes it ask again before each use.
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Vary", "Accept-Encoding, Origin");
    if (etagMatches(req.get_header_value("If-None-Match"), etag)) {
        res.status = 304;
        return;
    }
    switch (pickEncoding(req.get_header_value("Accept-Encoding"))) {
        case Encoding::Brotli:
            // An empty form means that compression failed; the plain text is sent instead.
            if (!brotli.empty()) {
                res.set_header("Content-Encoding", "br");
                res.set_content(brotli, contentType);
                return;
            }
            break;
        case Encoding::Gzip:
            if (!gzip.empty()) {
                res.set_header("Content-Encoding", "gzip");
                res.set_content(gzip, contentType);
                return;
            }
            break;
        case Encoding::Identity:
            break;
    }
    res.set_content(identity, contentType);
}

}  // namespace lumora::http
