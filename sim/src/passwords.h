// Salted password hashes of the scenario's users: pbkdf2-sha256$iterations$salt$hash (hex).
#pragma once

#include <string>
#include <string_view>

namespace ravo::sim {

std::string hashPassword(std::string_view password, int iterations = 20000);
// Constant-time comparison; false for a malformed hash.
bool verifyPassword(std::string_view password, std::string_view stored);
bool isPasswordHash(std::string_view stored);

// A random positive 31-bit number from the system's cryptographic generator.
int32_t randomSessionId();

}  // namespace ravo::sim
