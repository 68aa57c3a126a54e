/*
 * Stores and checks passwords as strings of the form pbkdf2-sha256$iterations$salt$hash, with salt
 * and hash in hex, using OpenSSL for key derivation, randomness and comparison. hashPassword draws
 * a 16-byte salt and derives 32 bytes. isPasswordHash and verifyPassword both go through parse,
 * which accepts only that shape within fixed limits. verifyPassword then re-derives with the
 * stored salt and iteration count. randomSessionId draws from the same random generator.
 */
#include "passwords.h"

#include "text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ravo::sim {

namespace {

// Lower-case hex, two characters per byte, high nibble first: byte 0xA5 becomes "a5".
std::string toHex(const unsigned char* p, std::size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string r;
    for (std::size_t i = 0; i < n; ++i) {
        r.push_back(hex[p[i] >> 4]);
        r.push_back(hex[p[i] & 15]);
    }
    return r;
}

// Accepts either case. Empty or odd-length text fails, and out may be partly filled when a bad
// digit is found.
bool fromHex(std::string_view s, std::vector<unsigned char>& out) {
    if (s.size() % 2 != 0 || s.empty()) return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int a = nib(s[i]), b = nib(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(static_cast<unsigned char>(a * 16 + b));
    }
    return true;
}

struct Parsed {
    int iterations = 0;
    std::vector<unsigned char> salt, hash;
};

// Accepts 1000 to 10,000,000 iterations, a salt of at least 8 bytes and a hash of exactly 32
// bytes. A third '$' stays inside the hash text, so hex decoding fails on it.
bool parse(std::string_view stored, Parsed& p) {
    const std::string_view prefix = "pbkdf2-sha256$";
    if (!startsWith(stored, prefix)) return false;
    stored.remove_prefix(prefix.size());
    auto d1 = stored.find('$');
    if (d1 == std::string_view::npos) return false;
    auto d2 = stored.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return false;
    auto it = parseInteger(stored.substr(0, d1));
    if (!it || *it < 1000 || *it > 10000000) return false;
    p.iterations = static_cast<int>(*it);
    return fromHex(stored.substr(d1 + 1, d2 - d1 - 1), p.salt) && fromHex(stored.substr(d2 + 1), p.hash) &&
           p.salt.size() >= 8 && p.hash.size() == 32;
}

// Always writes 32 bytes, the length that parse demands of a stored hash. Failure throws instead
// of returning false.
void derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations, unsigned char* out) {
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), 32, out) != 1)
        throw std::runtime_error("password hashing failed");
}

}  // namespace

std::string hashPassword(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(16);
    // A failed random draw throws rather than hash with a predictable salt.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random salt");
    unsigned char out[32];
    derive(password, salt, iterations, out);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + toHex(salt.data(), salt.size()) + "$" +
           toHex(out, sizeof out);
}

bool isPasswordHash(std::string_view stored) {
    Parsed p;
    return parse(stored, p);
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    Parsed p;
    if (!parse(stored, p)) return false;
    unsigned char out[32];
    derive(password, p.salt, p.iterations, out);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(out, p.hash.data(), sizeof out) == 0;
}

// Masking clears the sign bit, and a zero draw is retried, so the result lies in 1 to 2^31-1.
int32_t randomSessionId() {
    for (;;) {
        uint32_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) throw std::runtime_error("no random id");
        auto id = static_cast<int32_t>(v & 0x7fffffffu);
        if (id > 0) return id;
    }
}

}  // namespace ravo::sim
