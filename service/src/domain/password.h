#pragma once

#include <optional>
#include <string>

namespace lumora::domain {

// Argon2id hashes in the self-describing "$argon2id$..." form, so the cost can rise later without a
// migration.
std::optional<std::string> hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

// Empty when acceptable, else the error code the client maps ("password too short", "invalid password").
std::string passwordProblem(const std::string& password);

}  // namespace lumora::domain
