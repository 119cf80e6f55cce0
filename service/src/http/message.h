#pragma once

#include <map>
#include <string>

namespace lumora::http {

// Header names compare without regard to case.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseLess>;
using Params = std::multimap<std::string, std::string>;

// One request as the routes see it: head decoded, body complete (and decompressed).
struct Request {
    std::string method;
    std::string path;  // percent-decoded, without the query
    Headers headers;
    Params params;  // query parameters, decoded
    std::string body;
    std::string remote_addr;

    std::string get_header_value(const std::string& name) const;
    bool has_header(const std::string& name) const;
    bool has_param(const std::string& name) const;
    std::string get_param_value(const std::string& name) const;
};

struct Response {
    int status = -1;  // -1: not set; 200 once content is set
    Headers headers;
    std::string body;

    // Adds a header line; a name may appear more than once (Vary).
    void set_header(const std::string& name, const std::string& value);
    bool has_header(const std::string& name) const;
    std::string get_header_value(const std::string& name) const;
    void set_content(std::string content, const std::string& contentType);
};

// The client a connection or rate limit counts against: an IPv4 address as it is, an IPv6 address by its
// /64 prefix, which one household or machine usually holds whole.
std::string addressGroup(const std::string& address);

// Splits a request target into its decoded path and query parameters; false when the path is malformed.
bool parseTarget(const std::string& target, std::string& path, Params& params);

}  // namespace lumora::http
