// lumora_embed: packs every regular file below a folder into a generated C++ source file that holds
// one Brotli-compressed entry per file, keyed by its path with a leading "/", sorted by key.
//
//   lumora_embed <folder> <output.cpp> <table-name>
//
// Compressed bytes are kept in "<output.cpp>.cache/", named by a hash of the original bytes, so a rebuild
// compresses only files that changed.
// A missing or empty folder yields an empty table, so the program still builds before the interface exists.
// The output is rewritten only when its bytes change, which keeps incremental builds quiet, and the bytes
// depend only on the folder's contents (no dates, no absolute paths).
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string key;
    std::string original;
};

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string content_hash(const std::string& bytes) {
    std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : bytes) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%016llx%016llx-%zu", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b), bytes.size());
    return buf;
}

std::optional<std::string> compress(const std::string& input) {
    std::size_t out_size = BrotliEncoderMaxCompressedSize(input.size());
    if (out_size == 0) out_size = input.size() + 1024;
    std::string out(out_size, '\0');
    const auto ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                          input.size(), reinterpret_cast<const uint8_t*>(input.data()),
                                          &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (ok != BROTLI_TRUE) return std::nullopt;
    out.resize(out_size);
    return out;
}

// Keys become C++ string literals; everything outside printable ASCII is written as an octal escape.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::optional<std::vector<Entry>> collect(const fs::path& root) {
    std::vector<Entry> entries;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return entries;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec);
    if (ec) {
        std::cerr << "lumora_embed: cannot read " << root << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            std::cerr << "lumora_embed: " << ec.message() << "\n";
            return std::nullopt;
        }
        if (!it->is_regular_file(ec)) continue;
        auto bytes = read_file(it->path());
        if (!bytes) {
            std::cerr << "lumora_embed: cannot read " << it->path() << "\n";
            return std::nullopt;
        }
        const auto relative = it->path().lexically_relative(root).generic_u8string();
        entries.push_back({"/" + std::string(relative.begin(), relative.end()), std::move(*bytes)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

std::optional<std::string> compress_cached(const std::string& input, const fs::path& cache) {
    const fs::path cached = cache / content_hash(input);
    if (auto hit = read_file(cached)) return hit;
    auto packed = compress(input);
    if (!packed) return std::nullopt;
    std::error_code ec;
    fs::create_directories(cache, ec);
    // A failed cache write only costs time on the next build; the rename keeps half-written entries out.
    const fs::path temp = cached.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << *packed;
        if (!out.flush()) return packed;
    }
    fs::rename(temp, cached, ec);
    return packed;
}

std::optional<std::string> render(const std::vector<Entry>& entries, const std::string& table,
                                  const fs::path& cache) {
    std::ostringstream out;
    out << "// Generated by lumora_embed. Do not edit.\n"
        << "#include \"core/embedded_files.h\"\n\n";
    if (!entries.empty()) out << "namespace {\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto packed = compress_cached(entries[i].original, cache);
        if (!packed) {
            std::cerr << "lumora_embed: compression failed for " << entries[i].key << "\n";
            return std::nullopt;
        }
        out << "// " << literal(entries[i].key) << "\nconstexpr unsigned char kData" << i << "[] = {";
        for (std::size_t j = 0; j < packed->size(); ++j) {
            out << (j % 24 == 0 ? "\n" : "")
                << static_cast<unsigned>(static_cast<unsigned char>((*packed)[j])) << ",";
        }
        out << "\n};\n\n";
    }
    if (!entries.empty()) out << "}  // namespace\n\n";
    out << "namespace lumora::embedded {\n\n";
    if (entries.empty()) {
        out << "const FileTable " << table << "{nullptr, 0};\n";
    } else {
        out << "namespace {\nconstexpr EmbeddedFile kEntries[] = {\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << "    {" << literal(entries[i].key) << ", kData" << i << ", sizeof kData" << i << ", "
                << entries[i].original.size() << "u},\n";
        }
        out << "};\n}  // namespace\n\n"
            << "const FileTable " << table << "{kEntries, " << entries.size() << "};\n";
    }
    out << "\n}  // namespace lumora::embedded\n";
    return out.str();
}

bool write_if_changed(const fs::path& path, const std::string& text) {
    if (auto existing = read_file(path); existing && *existing == text) return true;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << "lumora_embed: cannot write " << temp << "\n";
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::cerr << "lumora_embed: cannot replace " << path << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: lumora_embed <folder> <output.cpp> <table-name>\n";
        return 2;
    }
    const std::string table = argv[3];
    if (table.empty() || !std::all_of(table.begin(), table.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        })) {
        std::cerr << "lumora_embed: the table name must be a C++ identifier\n";
        return 2;
    }
    auto entries = collect(argv[1]);
    if (!entries) return 1;
    auto text = render(*entries, table, fs::path(std::string(argv[2]) + ".cache"));
    if (!text) return 1;
    return write_if_changed(argv[2], *text) ? 0 : 1;
}
