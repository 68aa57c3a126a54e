// ravo-keygen USERID KEYFILE: makes a user's Ed25519 key pair for the signing library. The private
// key goes to KEYFILE (PEM PKCS#8, readable by its owner only, never over an existing file); the
// public key is printed as the member to put into that user's object of a simulator scenario.

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Printed to stdout with exit status 0 for --help or -h, and to stderr with status 2 for a wrong
// argument count or an empty argument.
const char* const Usage =
    "Usage: ravo-keygen USERID KEYFILE\n"
    "\n"
    "Makes a new Ed25519 key pair for the trading user USERID.\n"
    "The private key is written to KEYFILE (PEM PKCS#8, file mode 0600); an existing file is\n"
    "never overwritten. Set KEYFILE as the key file of the connection profile and switch signing\n"
    "on in the connection options.\n"
    "The public key is printed as one line to paste into that user's object of the simulator's\n"
    "scenario, for example:\n"
    "  \"publicKey\": \"<base64 of the 32-byte public key>\"\n";

// Deleters so the unique_ptrs below release the key and the memory BIO on every return path, each
// early Fail included.
struct TKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Loops because write may take fewer bytes than asked, e.g. 119 of 200 leaves 81 for the next
// round; EINTR retries, while any other error or a zero-byte write returns false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Returns 1, the exit status for a failure once the arguments were accepted; bad arguments give 2.
int Fail(const std::string& text) {
    std::fprintf(stderr, "ravo-keygen: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Upper-cased in ASCII only, so "trader1" prints as "TRADER1" and other bytes stay as given.
    std::string user = argv[1];
    for (char& c : user)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char* fileName = argv[2];

    std::unique_ptr<EVP_PKEY, TKeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) return Fail("the key pair could not be made");
    // An Ed25519 public key is 32 raw bytes; any other size read back counts as a failure.
    unsigned char publicKey[32];
    size_t publicSize = sizeof publicKey;
    if (EVP_PKEY_get_raw_public_key(key.get(), publicKey, &publicSize) != 1 || publicSize != sizeof publicKey)
        return Fail("the public key could not be read");

    // The PEM text is built in a secure-heap memory BIO before it reaches the file; with no cipher
    // or passphrase it is unencrypted.
    std::unique_ptr<BIO, TBioFree> pem(BIO_new(BIO_s_secmem()));
    if (!pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return Fail("the private key could not be encoded");
    char* pemData = nullptr;
    // pemData points into the BIO's buffer, so it is valid only while pem lives, which is to the
    // end of main.
    const long pemSize = BIO_get_mem_data(pem.get(), &pemData);

    // O_EXCL: an existing key (or a link planted in its place) is never replaced.
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) return Fail(std::string(fileName) + " exists; choose another file name");
        return Fail(std::string("cannot create ") + fileName + ": " + std::strerror(error));
    }
    // The umask can narrow the mode given to open, so fchmod sets exactly 0600; fsync puts the key
    // on disk before success is reported.
    const bool written = ::fchmod(fd, 0600) == 0 && pemSize > 0 &&
                         WriteAll(fd, pemData, static_cast<size_t>(pemSize)) && ::fsync(fd) == 0;
    // The partly written file is removed so no half key remains and a rerun with the same name is
    // not refused by O_EXCL.
    if (::close(fd) != 0 || !written) {
        const int error = errno;
        ::unlink(fileName);
        return Fail(std::string("cannot write ") + fileName + ": " + std::strerror(error));
    }

    // Base64 takes 4 characters per 3 bytes rounded up: (32 + 2) / 3 = 11 groups, 44 characters,
    // plus the NUL that EVP_EncodeBlock writes, 45.
    unsigned char encoded[4 * ((sizeof publicKey + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, publicKey, static_cast<int>(sizeof publicKey));
    // The message goes to stderr so stdout carries only the member line, ready to redirect or
    // paste.
    std::fprintf(stderr, "Key of %s written to %s. Put this member into the user %s of the scenario:\n", user.c_str(),
                 fileName, user.c_str());
    std::printf("\"publicKey\": \"%s\"\n", reinterpret_cast<const char*>(encoded));
    return 0;
}
