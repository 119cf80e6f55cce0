#pragma once

#include <memory>
#include <string>

#include "store/storage.h"

namespace lumora::store {

// A SQLite file in WAL mode with synchronous=FULL: one writer connection for the group commit, read
// connections beside it. Several-instance state stays in this process, so one service owns one file.
std::unique_ptr<Storage> openSqlite(const std::string& path, const StorageOptions& options,
                                    std::string& error);

}  // namespace lumora::store
