/*
 * Loads a signing library by absolute path, opens a signing context from the selected network's
 * settings and the user's identity, and signs the transactions whose names are in a sorted list.
 * TLibrary wraps the library's four entry points so that a missing library or entry point answers
 * 2 instead of being called. TEcpClient reaches it only through Library(), which loads a new
 * library whenever LibraryFile changes and first closes any open context. Until Init has opened a
 * context, or while signing is off, listed transactions get an empty sign. Done, Init and the
 * destructor each close the context and reset it to 0, which means no context.
 */
#include "trading/ecp_client.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/profile.h"
#include "net/user.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <array>
#include <string_view>

TEcpClient* EcpClient = nullptr;

namespace {

// Looks up the text under the key in the ECP section, passing the English wording along with it.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("ECP"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// In byte order, for the binary search on the upper-case name ("WD_ORDERS" sorts before
// "WD_ORDER_BY_NUMBER").
constexpr std::array<std::string_view, 16> SignedTransactions = {"ASSET_WITHDRAWAL",
                                                                 "EXT_REPO_NEGDEAL",
                                                                 "EXT_REPO_QUOTE",
                                                                 "NEGDEAL",
                                                                 "OPR_REPORT",
                                                                 "ORDER",
                                                                 "QUOTE",
                                                                 "REPORT",
                                                                 "WD_NEGDEAL",
                                                                 "WD_NEGDEAL_BY_NUMBER",
                                                                 "WD_ORDERS",
                                                                 "WD_ORDERS_PKT",
                                                                 "WD_ORDER_BY_NUMBER",
                                                                 "WD_QUOTE",
                                                                 "WD_QUOTE_BY_NUMBER",
                                                                 "WD_REPORT"};
// Checked at compile time because binary_search in NeedsSignature gives wrong answers on an
// unsorted array, so a name added out of order fails the build.
static_assert(std::ranges::is_sorted(SignedTransactions));

// What a library that could not be loaded answers to every call.
constexpr int NoLibrary = 2;
// The library's code for a key file it can not use.
constexpr int KeyFileError = 7;

// The library writes at most 256 bytes; the extra byte keeps the text terminated whatever it wrote.
constexpr int SignatureBuffer = 257;
// Passed to qstrnlen so a signature read back is at most 255 characters, even when no terminator
// comes earlier.
constexpr int MaxSignatureLength = 255;

// Null when no profile is loaded; otherwise whatever the profile's network list reports as
// selected.
TNetwork* SelectedNetwork() { return Profile ? Profile->Networks().Selected() : nullptr; }

// The permission bits of a file as "0644".
QString ModeText(QFileDevice::Permissions p) {
    // Each octal digit adds 4, 2 and 1 for read, write and execute: owner read and write with
    // group and others read only gives "0644".
    const auto bits = [&](QFileDevice::Permission r, QFileDevice::Permission w, QFileDevice::Permission x) {
        return QString::number((p & r ? 4 : 0) | (p & w ? 2 : 0) | (p & x ? 1 : 0));
    };
    return QStringLiteral("0") + bits(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner) +
           bits(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup) +
           bits(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
}

// A private key that its group or others may read or change is not a private key any more: it
// is refused with the reason rather than used.
void CheckKeyFileMode(const QString& keyFile) {
    if (keyFile.isEmpty() || !QFileInfo::exists(keyFile)) return;  // the library reports it
    const QFileDevice::Permissions mode = QFile::permissions(keyFile);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other bit refuses the key, even execute alone; the owner bits are never
    // checked.
    if (!(mode & others)) return;
    throw Exception(Format(Text("KeyFileOpen",
                                "permissions %s of the key file \"%s\" are too open: a private key "
                                "must be readable by its owner only; it is not used"),
                           {ModeText(mode), keyFile}));
}

// Used only to decide whether a listed transaction going out unsigned deserves a warning.
bool SigningOn() {
    const TNetwork* network = SelectedNetwork();
    return network && network->Signing;
}

}  // namespace

// Each construction looks every text up again through Text.
TEcpStrConsts::TEcpStrConsts()
    : LibInitError(Text("LibInitError", "Failed to initialize RAVO signing library (error %d)")),
      CtxInitError(Text("CtxInitError", "Failed to initialize RAVO signing context (error %d: %s)")),
      SignError(Text("SignError", "Failed to apply RAVO digital signature (error %d: %s)")),
      Errors{Text("Error1", "unknown error"),
             Text("Error2", "cryptography library not found"),
             Text("Error3", "invalid context"),
             Text("Error4", "unknown transaction ID"),
             Text("Error5", "error handling transaction parameters"),
             Text("Error6", "error connecting to server"),
             Text("Error7", "key file error"),
             Text("Error8", "error logging to server")} {}

// Code n maps to Errors[n-1], so 7 gives the key file text; 0, negative codes and codes above 8
// give an empty string.
QString TEcpStrConsts::ErrorText(int code) const { return code >= 1 && code <= 8 ? Errors[code - 1] : QString(); }

// The library's four entry points; without the library each of them answers 2.
class TEcpClient::TLibrary {
public:
    explicit TLibrary(const QString& fileName) : fileName_(fileName) {
        // Never a search path: a library found elsewhere would see every transaction and the key.
        if (fileName.isEmpty() || QFileInfo(fileName).isRelative()) {
            Log(Format(QStringLiteral("EcpClient: the signing library path \"%s\" is not absolute; signing is "
                                      "not available"),
                       {fileName}),
                llError);
            return;
        }
        // Reached only with a non-empty absolute path.
        library_.setFileName(fileName);
        // Checking isFile first sends a directory or a missing path to the same log line, and a
        // failed load logs QLibrary's reason.
        if (!QFileInfo(fileName).isFile() || !library_.load()) {
            Log(Format(QStringLiteral("EcpClient: the signing library %s could not be loaded: %s"),
                       {fileName, library_.errorString()}),
                llError);
            return;
        }
        init_ = reinterpret_cast<InitFn>(library_.resolve("Init"));
        sign_ = reinterpret_cast<SignFn>(library_.resolve("Sign"));
        done_ = reinterpret_cast<DoneFn>(library_.resolve("Done"));
        getVersion_ = reinterpret_cast<GetVersionFn>(library_.resolve("GetVersion"));
        // All four entry points or none: a partial set is cleared and the library unloaded, so
        // every wrapper then answers NoLibrary instead of calling a half-resolved library.
        if (!init_ || !sign_ || !done_ || !getVersion_) {
            Log(Format(QStringLiteral("EcpClient: the signing library %s lacks an entry point"), {fileName}), llError);
            init_ = nullptr;
            sign_ = nullptr;
            done_ = nullptr;
            getVersion_ = nullptr;
            library_.unload();
        }
    }
    ~TLibrary() {
        if (library_.isLoaded()) library_.unload();
    }

    const QString& FileName() const { return fileName_; }

    // Each wrapper checks its own pointer; after a failed load all of them return 2 without
    // touching the out-parameters, so the context passed in stays as it was.
    int Init(const char* config, int* context) const { return init_ ? init_(config, context) : NoLibrary; }
    int Sign(int context, const char* tranName, const char* params, char* signature) const {
        return sign_ ? sign_(context, tranName, params, signature) : NoLibrary;
    }
    int Done(int context) const { return done_ ? done_(context) : NoLibrary; }
    int GetVersion(int* major, int* minor, int* release, int* build) const {
        return getVersion_ ? getVersion_(major, minor, release, build) : NoLibrary;
    }

private:
    using InitFn = int (*)(const char*, int*);
    using SignFn = int (*)(int, const char*, const char*, char*);
    using DoneFn = int (*)(int);
    using GetVersionFn = int (*)(int*, int*, int*, int*);

    QString fileName_;
    QLibrary library_;
    InitFn init_ = nullptr;
    SignFn sign_ = nullptr;
    DoneFn done_ = nullptr;
    GetVersionFn getVersion_ = nullptr;
};

TEcpClient::TEcpClient() = default;

TEcpClient::~TEcpClient() {
    // The user's work ended without Done: the context goes quietly, the library stays as it is.
    if (context_ != 0 && library_) library_->Done(context_);
    context_ = 0;
}

// The default is libravointf.so beside the executable; setting LibraryFile switches the library on
// the next call.
TEcpClient::TLibrary& TEcpClient::Library() {
    const QString fileName = LibraryFile.isEmpty()
                                 ? QCoreApplication::applicationDirPath() + QStringLiteral("/libravointf.so")
                                 : LibraryFile;
    // The open context belongs to the old library, so it is closed there before the new library
    // replaces it, rather than being handed to the new one.
    if (!library_ || library_->FileName() != fileName) {
        if (library_ && context_ != 0) {
            library_->Done(context_);
            context_ = 0;
        }
        // This never fails on a bad path: a library that could not load still gives an object
        // whose calls answer 2.
        library_ = std::make_unique<TLibrary>(fileName);
    }
    return *library_;
}

bool TEcpClient::NeedsSignature(const QString& tranName) {
    // Surrounding spaces and case are ignored, so " quote " becomes "QUOTE" and is found; UTF-8
    // bytes are compared, which matches the array's byte order.
    const QByteArray name = tranName.trimmed().toUpper().toUtf8();
    return std::ranges::binary_search(SignedTransactions, std::string_view(name.constData(), name.size()));
}

bool TEcpClient::Init() {
    // A second Init closes the previous context first, so contexts never pile up.
    if (context_ != 0) Done();
    const TNetwork* network = SelectedNetwork();
    // An empty key file is not a way to switch signing off: the library refuses it (error 7) and
    // the log-on ends, rather than every transaction going out unsigned.
    if (!network || !network->Signing) return true;

    const TEcpStrConsts texts;
    int code = 0;
    try {
        TLibrary& library = Library();
        int major = 0, minor = 0, release = 0, build = 0;
        // A nonzero version code aborts before any context is opened.
        const int versionCode = library.GetVersion(&major, &minor, &release, &build);
        if (versionCode != 0) throw Exception(Format(texts.LibInitError, {versionCode}));
        Log(Format(QStringLiteral("RAVO signing library version %d.%d.%d.%d"), {major, minor, release, build}), llInfo);

        QString servers = Format(QStringLiteral("%s:%d"), {network->Host1, network->Port1});
        // The second host is appended only when it is set, giving "host1:port1,host2:port2".
        if (!network->Host2.isEmpty()) servers += Format(QStringLiteral(",%s:%d"), {network->Host2, network->Port2});
        // The configuration is made of CRLF-separated KEY=value lines; the firm and user ids are
        // empty when there is no user.
        const QString config = Format(QStringLiteral("SERVERS=%s\r\nTIMEOUT=10000\r\nINTERFACE=%s\r\nFIRMID=%s\r\n"
                                                     "USERID=%s\r\nKEYFILE=%s\r\n"),
                                      {servers, QStringLiteral("IFC_TradeSE"), User ? User->FirmId() : QString(),
                                       User ? User->Login() : QString(), network->KeyFile});
        Log(Format(QStringLiteral("EcpClient: key file %s"), {network->KeyFile}), llInfo);

        // Set before the mode check, so a refusal thrown there is shown with code 7.
        code = KeyFileError;
        CheckKeyFileMode(network->KeyFile);
        int context = 0;
        code = library.Init(config.toUtf8().constData(), &context);
        // A context of 0 would leave every transaction unsigned while signing is on.
        if (code == 0 && context == 0) code = 3;
        // The text of an unnamed code is empty, so the message then carries only the number.
        if (code != 0) throw Exception(texts.ErrorText(code));
        context_ = context;
        Log(QStringLiteral("RAVO signing library was initialized."), llInfo);
        return true;
    } catch (const std::exception& e) {
        // Every failure, the refused key mode included, is logged and shown; context_ stays 0 and
        // false ends the log-on.
        LogError(QStringLiteral("EcpClient.Init error"), e);
        ShowError(Format(texts.CtxInitError, {code, ExceptionMessage(e)}));
        return false;
    }
}

bool TEcpClient::SignTransaction(const QString& tranName, const QString& params, QString& sign, QString* error) {
    // Cleared first, so every early return leaves an empty sign.
    sign.clear();
    if (tranName.isEmpty() || !NeedsSignature(tranName)) return true;
    // Without a context the transaction is still allowed out; it is only logged, and only when
    // signing is on.
    if (context_ == 0) {
        if (SigningOn())
            Log(Format(QStringLiteral("EcpClient: %s goes out unsigned: no signing context"), {tranName}), llWarning);
        return true;
    }

    // Zero-filled, so any part the library leaves unwritten reads as the end of the text.
    QByteArray buffer(SignatureBuffer, '\0');
    const int code =
        Library().Sign(context_, tranName.toUtf8().constData(), params.toUtf8().constData(), buffer.data());
    buffer[SignatureBuffer - 1] = '\0';
    if (code == 0) {
        // Latin-1 maps each byte to one character, so the signature's bytes pass through
        // unchanged.
        sign = QString::fromLatin1(buffer.constData(), qstrnlen(buffer.constData(), MaxSignatureLength));
        return true;
    }
    try {
        // The throw and catch route the code's text through the same logging and message helpers
        // as other failures.
        throw Exception(TEcpStrConsts().ErrorText(code));
    } catch (const std::exception& e) {
        LogError(QStringLiteral("EcpClient.SignTransaction error"), e);
        const QString text = Format(TEcpStrConsts().SignError, {code, ExceptionMessage(e)});
        if (error)
            *error = text;
        else
            ShowError(text);
        return false;
    }
}

void TEcpClient::Done() {
    if (context_ == 0) return;
    const int context = context_;
    // Cleared before the call, so a Done that fails or throws is not tried again and Init can
    // start fresh.
    context_ = 0;
    try {
        const int code = Library().Done(context);
        if (code != 0) throw Exception(Format(QStringLiteral("ECP Done Error %d."), {code}));
        Log(QStringLiteral("RAVO signing library was uninitialized."), llInfo);
    } catch (const std::exception& e) {
        const QString where = QStringLiteral("EcpClient.Done error");
        LogError(where, e);
        // Failures are only reported; the context counts as closed either way.
        ShowExceptionMsg(where, &e);
    }
}
