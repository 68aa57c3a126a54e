#pragma once

// The signing library's entry points, looked up by name at run time. Every function returns 0 on
// success or one of the codes below. Texts are zero-terminated; names and parameters are UTF-8.

#define RAVOINTF_API extern "C" __attribute__((visibility("default")))

enum TRavoIntfResult : int {
    riOk = 0,
    riUnknownError = 1,
    riNoCryptoLibrary = 2,
    riInvalidContext = 3,
    riUnknownTransaction = 4,
    riBadParams = 5,
    riServerConnect = 6,
    riKeyFile = 7,
    riServerLog = 8,
};

// The signature buffer the caller hands to Sign: zero-filled, the text at most 255 characters.
constexpr int RavoIntfSignatureSize = 256;

// Opens a signing context from "KEY=value" lines separated by CR LF: SERVERS, TIMEOUT, INTERFACE,
// FIRMID, USERID, KEYFILE. The key file is read here, once.
RAVOINTF_API int Init(const char* config, int* context);
// Writes the signature of (tranName, params) into `signature` as a zero-terminated text.
RAVOINTF_API int Sign(int context, const char* tranName, const char* params, char* signature);
// Closes a context; its key is freed.
RAVOINTF_API int Done(int context);
RAVOINTF_API int GetVersion(int* major, int* minor, int* release, int* build);
