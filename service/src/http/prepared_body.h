#pragma once

#include <string>

#include "http/message.h"

namespace lumora::http {

// A reply body serialised and compressed once, served with an ETag so unchanged content costs a 304.
struct PreparedBody {
    std::string identity;
    std::string gzip;
    std::string brotli;
    std::string etag;  // quoted
    std::string contentType;

    static PreparedBody make(std::string body, std::string contentType);
    void serve(const Request& req, Response& res) const;
};

bool etagMatches(const std::string& ifNoneMatch, const std::string& etag);

}  // namespace lumora::http
