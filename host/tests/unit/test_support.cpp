#include "test_support.h"

#include <brotli/encode.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumora::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TestTable::TestTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, bytes] : files) {
        std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
        std::string out(size, '\0');
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                              reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data()));
        out.resize(size);
        keys_.push_back(key);
        packed_.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        entries_.push_back({keys_[i], reinterpret_cast<const unsigned char*>(packed_[i].data()),
                            packed_[i].size(), files.at(keys_[i]).size()});
    }
    table_ = {entries_.data(), entries_.size()};
}

EnvLookup fake_environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        if (auto it = values.find(name); it != values.end()) return it->second;
        return std::nullopt;
    };
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lumora::test
