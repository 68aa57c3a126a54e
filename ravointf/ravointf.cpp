// The signing library. A context holds the user's Ed25519 private key, read from the key file at
// Init, and signs each transaction locally over
//   "RAVO-SIGN-1\n" FIRMID "\n" USERID "\n" TRANNAME "\n" PARAMS
// giving "1:" and the standard base64 of the 64-byte signature. The trading server checks it with
// the user's public key. The signing servers named in SERVERS are not contacted: the key never
// leaves this process, so there is nothing for them to do; SERVERS, TIMEOUT and INTERFACE are
// accepted and ignored.
//
// Nothing here writes to a log or to the terminal: key material stays in the key object.

#include "ravointf.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

struct TKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;

struct TContext {
    TKey Key;
    std::string FirmId;
    std::string UserId;
};

// Contexts by handle; a handle is never handed out twice while the library is loaded.
std::mutex contextsLock;
std::map<int, std::shared_ptr<const TContext>> contexts;
int lastHandle = 0;

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// ASCII letters only: the other bytes of a UTF-8 text stay as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "KEY=value" lines; false when a line that is not blank has no "=" or no key.
bool ParseConfig(std::string_view text, std::map<std::string, std::string>& values) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trimmed(line).empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string key = Upper(Trimmed(line.substr(0, equals)));
        if (key.empty()) return false;
        values[key] = std::string(line.substr(equals + 1));
    }
    return true;
}

// An encrypted key file must fail rather than ask for a pass phrase on the terminal.
int NoPassphrase(char*, int, int, void*) { return -1; }

TKey LoadKey(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return nullptr;
    TKey key(PEM_read_PrivateKey(file, nullptr, NoPassphrase, nullptr));
    std::fclose(file);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

int DoInit(const char* config, int* context) {
    if (!context) return riInvalidContext;
    *context = 0;
    std::map<std::string, std::string> values;
    if (!config || !ParseConfig(config, values)) return riBadParams;
    auto made = std::make_shared<TContext>();
    made->Key = LoadKey(Trimmed(values["KEYFILE"]));
    if (!made->Key) return riKeyFile;
    made->FirmId = Upper(Trimmed(values["FIRMID"]));
    made->UserId = Upper(Trimmed(values["USERID"]));

    const std::lock_guard<std::mutex> guard(contextsLock);
    do {
        lastHandle = lastHandle == INT32_MAX ? 1 : lastHandle + 1;
    } while (contexts.count(lastHandle));
    contexts.emplace(lastHandle, std::move(made));
    *context = lastHandle;
    return riOk;
}

std::shared_ptr<const TContext> FindContext(int context) {
    const std::lock_guard<std::mutex> guard(contextsLock);
    const auto found = contexts.find(context);
    return found == contexts.end() ? nullptr : found->second;
}

int DoSign(int context, const char* tranName, const char* params, char* signature) {
    const std::shared_ptr<const TContext> found = FindContext(context);
    if (!found) return riInvalidContext;
    const std::string name = tranName ? Upper(Trimmed(tranName)) : std::string();
    if (name.empty()) return riUnknownTransaction;
    if (!params) return riBadParams;
    if (!signature) return riUnknownError;

    const std::string message =
        "RAVO-SIGN-1\n" + found->FirmId + "\n" + found->UserId + "\n" + name + "\n" + std::string(params);
    unsigned char raw[64];
    size_t rawSize = sizeof raw;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, found->Key.get()) != 1 ||
        EVP_DigestSign(md.get(), raw, &rawSize, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        rawSize != sizeof raw)
        return riUnknownError;

    unsigned char encoded[4 * ((sizeof raw + 2) / 3) + 1];
    const int encodedSize = EVP_EncodeBlock(encoded, raw, static_cast<int>(rawSize));
    const std::string text = "1:" + std::string(reinterpret_cast<const char*>(encoded), encodedSize);
    if (text.size() >= RavoIntfSignatureSize) return riUnknownError;
    std::memcpy(signature, text.c_str(), text.size() + 1);
    return riOk;
}

int DoDone(int context) {
    std::shared_ptr<const TContext> gone;  // freed outside the lock
    const std::lock_guard<std::mutex> guard(contextsLock);
    const auto found = contexts.find(context);
    if (found == contexts.end()) return riInvalidContext;
    gone = std::move(found->second);
    contexts.erase(found);
    return riOk;
}

// No exception crosses the C boundary.
template <class F>
int Guarded(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return riUnknownError;
    }
}

}  // namespace

RAVOINTF_API int Init(const char* config, int* context) {
    return Guarded([&] { return DoInit(config, context); });
}

RAVOINTF_API int Sign(int context, const char* tranName, const char* params, char* signature) {
    return Guarded([&] { return DoSign(context, tranName, params, signature); });
}

RAVOINTF_API int Done(int context) {
    return Guarded([&] { return DoDone(context); });
}

RAVOINTF_API int GetVersion(int* major, int* minor, int* release, int* build) {
    if (major) *major = RAVOINTF_VERSION_MAJOR;
    if (minor) *minor = RAVOINTF_VERSION_MINOR;
    if (release) *release = RAVOINTF_VERSION_RELEASE;
    if (build) *build = RAVOINTF_VERSION_BUILD;
    return riOk;
}
