/*
 * Replaces files as a whole: the bytes go to a randomly named temporary file, which is closed and
 * then renamed over the target. Keeping it in the target's folder avoids a rename across file
 * systems, which would fail. When writing, closing or renaming fails, removal of the temporary
 * file is attempted and the error names the target.
 */
#include "core/file_write.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

#include "core/folders.h"

namespace lumora {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string system_text(int code) {
    return std::generic_category().message(code);
}

std::string random_suffix() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string out;
    for (int i = 0; i < 12; ++i) out.push_back("0123456789abcdef"[digit(device)]);
    return out;
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
    // A target that ends in a slash has no file name and is itself taken as the folder. The rename
    // onto it then fails, and that error is returned.
    const auto folder = target.has_filename() ? target.parent_path() : target;
    std::filesystem::path temp;
    std::unique_ptr<std::FILE, FileCloser> file;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = folder / (".lumora-" + random_suffix() + ".part");
        errno = 0;
        file.reset(std::fopen(temp.c_str(), "wbx"));
        // The "x" mode refuses to open an existing file, and only such a name clash is worth
        // another try with a new suffix.
        if (!file && errno != EEXIST) break;
    }
    if (!file) return Error{"cannot write " + path_text(target) + ": " + system_text(errno)};
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    int write_error = written ? 0 : errno;
    // release() gives up ownership so that FileCloser does not close the file a second time. The
    // result matters because buffered bytes may reach the disk only now, so a full disk can show
    // up here.
    if (std::fclose(file.release()) != 0 && write_error == 0) write_error = errno ? errno : EIO;
    if (!written || write_error != 0) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Error{"cannot write " + path_text(target) + ": " +
                     system_text(write_error ? write_error : EIO)};
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Error{"cannot write " + path_text(target) + ": " + ec.message()};
    }
    return {};
}

Status create_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{"cannot create the folder " + path_text(folder) + ": " + ec.message()};
    return {};
}

std::filesystem::path full_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    // Normalising works on the text alone: "/a/../b" becomes "/b" without looking at the disk. If
    // no absolute path can be formed, the given path is normalised instead.
    return (ec ? path : absolute).lexically_normal();
}

}  // namespace lumora
