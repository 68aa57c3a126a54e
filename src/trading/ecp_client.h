#pragma once

// The signing client: loads the signing library from the program's own folder, opens a signing
// context after the log-on, signs the transactions that need it and closes the context when the
// user's work ends.

#include "core/dobject.h"

#include <QString>

#include <memory>

// The signing client's texts, in the active language.
struct TEcpStrConsts {
    TEcpStrConsts();

    QString LibInitError;
    QString CtxInitError;
    QString SignError;
    // The texts of the library's result codes 1 to 8.
    QString Errors[8];

    // The text of a library result code; empty for 0 and codes the library does not name.
    QString ErrorText(int code) const;
};

class TEcpClient : public TDObject {
public:
    TEcpClient();
    ~TEcpClient() override;

    // After the log-on: true when signing is off or the context opened; false ends the log-on.
    bool Init();
    // False means the transaction must not be sent; the sign is empty for transactions that
    // are not signed.
    // With `error`, a refusal is handed back there instead of being shown (logged either way).
    bool SignTransaction(const QString& tranName, const QString& params, QString& sign, QString* error = nullptr);
    // When the user's work ends.
    void Done();

    bool HasContext() const { return context_ != 0; }
    // Whether a server transaction carries a signature (case ignored).
    static bool NeedsSignature(const QString& tranName);
    // The library's absolute path; empty: the program's own folder. Tests point it elsewhere.
    QString LibraryFile;

private:
    class TLibrary;
    TLibrary& Library();
    std::unique_ptr<TLibrary> library_;
    int context_ = 0;
};

extern TEcpClient* EcpClient;
