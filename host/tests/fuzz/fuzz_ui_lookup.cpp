// libFuzzer target: any request address either fails or answers an entry of the table, and an address on
// a foreign host never answers a file.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui_lookup.h"

namespace {

struct Table {
    std::vector<std::string> keys{"/css/app.css", "/guide/index.html", "/index.html", "/js/app.js"};
    std::vector<std::string> packed;
    std::vector<lumora::embedded::EmbeddedFile> entries;
    lumora::embedded::FileTable table{};

    Table() {
        for (const auto& key : keys) {
            std::size_t size = BrotliEncoderMaxCompressedSize(key.size()) + 16;
            std::string out(size, '\0');
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, key.size(),
                                  reinterpret_cast<const uint8_t*>(key.data()), &size,
                                  reinterpret_cast<uint8_t*>(out.data()));
            out.resize(size);
            packed.push_back(out);
        }
        for (std::size_t i = 0; i < keys.size(); ++i)
            entries.push_back({keys[i], reinterpret_cast<const unsigned char*>(packed[i].data()),
                               packed[i].size(), keys[i].size()});
        table = {entries.data(), entries.size()};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Table files;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto asset = lumora::lookup_asset(files.table, input);
    if (!asset.ok() || asset->bytes != asset->key) std::abort();  // every entry holds its own key
    auto served = lumora::serve_app_uri(files.table, "lumora://other/" + std::string(input), "lumora", "app");
    if (served.ok()) std::abort();
    lumora::percent_decode(input);
    return 0;
}
