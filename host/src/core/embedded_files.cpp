/*
 * Finds an embedded file by its key and unpacks it in a single Brotli call, into a buffer sized
 * from the length stored in its entry.
 */
#include "core/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace lumora::embedded {

const EmbeddedFile* FileTable::find(std::string_view key) const {
    if (count == 0) return nullptr;
    const auto* it = std::lower_bound(begin(), end(), key,
                                      [](const EmbeddedFile& f, std::string_view k) { return f.key < k; });
    // lower_bound gives the first key not below the wanted one, so looking for "/b" among "/a" and
    // "/c" lands on "/c" and has to be turned down.
    return (it != end() && it->key == key) ? it : nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
    std::string out(file.original_size, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written, which must
    // equal the stored length.
    std::size_t out_size = out.size();
    if (file.original_size == 0) return out;
    const auto status =
        BrotliDecoderDecompress(file.size, file.data, &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.original_size) return std::nullopt;
    return out;
}

}  // namespace lumora::embedded
