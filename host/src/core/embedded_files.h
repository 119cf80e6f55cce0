// The read-only file tables built into the program (the interface and the program icon).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::embedded {

struct EmbeddedFile {
    std::string_view key;  // path with a leading "/"
    const unsigned char* data;
    std::size_t size;
    std::size_t original_size;
};

struct FileTable {
    const EmbeddedFile* entries;
    std::size_t count;

    // Entries are sorted by key, so a binary search finds them.
    const EmbeddedFile* find(std::string_view key) const;
    const EmbeddedFile* begin() const { return entries; }
    const EmbeddedFile* end() const { return entries + count; }
};

// Brotli-decompresses an entry; nullopt when its bytes are damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

extern const FileTable ui_files;
extern const FileTable icon_files;

}  // namespace lumora::embedded
