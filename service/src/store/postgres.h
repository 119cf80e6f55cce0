#pragma once

#include <memory>
#include <string>

#include "store/storage.h"

namespace lumora::store {

// A PostgreSQL database through libpq, shared by any number of service instances: every piece of state
// they must agree on lives in it.
std::unique_ptr<Storage> openPostgres(const std::string& address, const StorageOptions& options,
                                      std::string& error);

}  // namespace lumora::store
