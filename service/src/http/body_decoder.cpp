/*
 * Takes a request body in pieces, decompresses it if its coding asks for that, and stops once a
 * size or ratio bound is passed. feed hands each piece to the plain path or to one of the two
 * inflate loops, and all of them write through append, where the bounds are checked. The first
 * fault sticks and blocks later calls. After the last piece finish must be called, since only it
 * notices a compressed stream that was cut short.
 */
#include "http/body_decoder.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace lumora::http {

// Takes a single coding only: a list such as "gzip, br" matches no name and yields nullopt. Empty
// text means Identity.
std::optional<Coding> parseContentEncoding(std::string_view header) {
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t')) header.remove_prefix(1);
    while (!header.empty() && (header.back() == ' ' || header.back() == '\t')) header.remove_suffix(1);
    std::string value(header);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (value.empty() || value == "identity") return Coding::Identity;
    // "deflate" is the zlib format; zlib tells it from gzip by its header.
    if (value == "gzip" || value == "x-gzip" || value == "deflate") return Coding::Gzip;
    if (value == "br") return Coding::Brotli;
    return std::nullopt;
}

struct BodyDecoder::Streams {
    z_stream zs{};
    bool zlibReady = false;
    BrotliDecoderState* brotli = nullptr;
    ~Streams() {
        if (zlibReady) inflateEnd(&zs);
        if (brotli) BrotliDecoderDestroyInstance(brotli);
    }
};

BodyDecoder::BodyDecoder(Coding coding, size_t limit, double ratio, size_t sizeHint)
    : coding_(coding), limit_(limit), ratio_(ratio) {
    // Reserving the whole limit up front costs address space only: pages become resident as they are
    // written, and the body never moves while it grows.
    out_.reserve(coding == Coding::Identity && sizeHint > 0 ? std::min(sizeHint, limit) : limit);
    if (coding_ == Coding::Identity) return;
    streams_ = std::make_unique<Streams>();
    if (coding_ == Coding::Gzip) {
        // 15 is the largest window; adding 32 makes zlib detect a gzip or zlib header by itself. A
        // failed setup is recorded as a fault, so feed returns before it touches the stream.
        streams_->zlibReady = inflateInit2(&streams_->zs, 15 + 32) == Z_OK;
        if (!streams_->zlibReady) fault_ = Fault::Corrupt;
    } else {
        streams_->brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        if (!streams_->brotli) fault_ = Fault::Corrupt;
    }
}

// Defined here because the unique_ptr can destroy Streams only where the type is complete.
BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::append(const char* data, size_t n) {
    // The subtraction cannot wrap, since out_ never grows past limit_.
    if (n > limit_ - out_.size()) return fail(Fault::TooLarge);
    out_.append(data, n);
    // With a ratio of 20 and 4096 bytes consumed, 81920 bytes of output pass and one more is
    // refused.
    if (coding_ != Coding::Identity && out_.size() > kRatioFloor &&
        static_cast<double>(out_.size()) > ratio_ * static_cast<double>(consumed_))
        return fail(Fault::TooLarge);
    return true;
}

bool BodyDecoder::feed(std::string_view data) {
    if (fault_ != Fault::None) return false;
    if (data.empty()) return true;
    if (coding_ == Coding::Identity) return append(data.data(), data.size());
    if (ended_) return fail(Fault::Corrupt);  // bytes after the end of the compressed stream
    return coding_ == Coding::Gzip ? inflateGzip(data) : inflateBrotli(data);
}

bool BodyDecoder::inflateGzip(std::string_view data) {
    z_stream& zs = streams_->zs;
    char buffer[16384];
    // Fed in small slices so that the ratio is checked against what was consumed so far.
    while (!data.empty()) {
        size_t slice = std::min<size_t>(data.size(), 4096);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(slice);
        consumed_ += slice;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return fail(Fault::Corrupt);
            if (!append(buffer, sizeof buffer - zs.avail_out)) return false;
            if (rc == Z_STREAM_END) {
                ended_ = true;
                // Input left over after the end of the stream is refused, so a second gzip member
                // appended to the first is an error too.
                if (zs.avail_in > 0 || slice < data.size()) return fail(Fault::Corrupt);
                return true;
            }
            // If the output filled the buffer exactly, the loop asks once more; zlib then reports
            // Z_BUF_ERROR for want of progress, which only means that the next slice is due.
            if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
        } while (zs.avail_out == 0 || zs.avail_in > 0);
        data.remove_prefix(slice);
    }
    return true;
}

bool BodyDecoder::inflateBrotli(std::string_view data) {
    char buffer[16384];
    while (!data.empty()) {
        size_t slice = std::min<size_t>(data.size(), 4096);
        size_t availIn = slice;
        auto nextIn = reinterpret_cast<const uint8_t*>(data.data());
        consumed_ += slice;
        for (;;) {
            size_t availOut = sizeof buffer;
            auto nextOut = reinterpret_cast<uint8_t*>(buffer);
            auto rc = BrotliDecoderDecompressStream(streams_->brotli, &availIn, &nextIn, &availOut, &nextOut,
                                                    nullptr);
            if (rc == BROTLI_DECODER_RESULT_ERROR) return fail(Fault::Corrupt);
            if (!append(buffer, sizeof buffer - availOut)) return false;
            if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
                ended_ = true;
                if (availIn > 0 || slice < data.size()) return fail(Fault::Corrupt);
                return true;
            }
            // The result left over is a full buffer, so the loop goes on with an empty one and the
            // remaining input.
            if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) break;
        }
        data.remove_prefix(slice);
    }
    return true;
}

bool BodyDecoder::finish() {
    if (fault_ != Fault::None) return false;
    // A body with no bytes at all passes even under a compressed coding; one that stopped midway
    // is Corrupt.
    if (coding_ != Coding::Identity && !ended_ && !(consumed_ == 0 && out_.empty()))
        return fail(Fault::Corrupt);
    return true;
}

}  // namespace lumora::http
