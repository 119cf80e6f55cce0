// Small helpers shared by the host's unit tests.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/embedded_files.h"
#include "core/folders.h"

namespace lumora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Builds an embedded table at run time from key → bytes, compressed as the generator does.
class TestTable {
  public:
    explicit TestTable(const std::map<std::string, std::string>& files);
    const embedded::FileTable& table() const { return table_; }

  private:
    std::vector<std::string> keys_;
    std::vector<std::string> packed_;
    std::vector<embedded::EmbeddedFile> entries_;
    embedded::FileTable table_{};
};

EnvLookup fake_environment(std::map<std::string, std::string> values);
std::optional<std::string> read_file(const std::filesystem::path& path);
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace lumora::test
