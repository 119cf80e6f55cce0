#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::http {

enum class Coding { Identity, Gzip, Brotli };
// The Content-Encoding of a request body; nullopt for codings the service does not take.
std::optional<Coding> parseContentEncoding(std::string_view header);

// Collects a request body as it arrives and decompresses it on the way, so that no more than `limit`
// bytes are ever held: the body (after decompression) may not pass `limit`, and a compressed body may
// not inflate more than `ratio` times its size once past the first 64 KiB.
class BodyDecoder {
  public:
    enum class Fault { None, TooLarge, Corrupt };
    static constexpr size_t kRatioFloor = 64 * 1024;

    BodyDecoder(Coding coding, size_t limit, double ratio, size_t sizeHint = 0);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // False once the body is refused; fault() says why. Later calls change nothing.
    bool feed(std::string_view data);
    // Call at the end of the body: a compressed stream must be complete.
    bool finish();
    Fault fault() const { return fault_; }
    std::string& body() { return out_; }

  private:
    bool append(const char* data, size_t n);
    bool inflateGzip(std::string_view data);
    bool inflateBrotli(std::string_view data);
    bool fail(Fault f) {
        fault_ = f;
        return false;
    }

    struct Streams;
    Coding coding_;
    size_t limit_;
    double ratio_;
    size_t consumed_ = 0;  // bytes as they came over the wire
    bool ended_ = false;   // the compressed stream reached its end
    Fault fault_ = Fault::None;
    std::string out_;
    std::unique_ptr<Streams> streams_;
};

}  // namespace lumora::http
