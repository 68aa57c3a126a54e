#include "trading/ecp_client.h"

#include "core/format.h"
#include "core/version.h"
#include "logon_fixture.h"
#include "net/profile.h"
#include "net/user.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The library as any program sees it: the four entry points looked up by name.
struct TRavoIntf {
    using InitFn = int (*)(const char*, int*);
    using SignFn = int (*)(int, const char*, const char*, char*);
    using DoneFn = int (*)(int);
    using GetVersionFn = int (*)(int*, int*, int*, int*);

    TRavoIntf() : library(QStringLiteral(RAVOINTF_FILE)) {
        EXPECT_TRUE(library.load()) << library.errorString().toStdString();
        Init = reinterpret_cast<InitFn>(library.resolve("Init"));
        Sign = reinterpret_cast<SignFn>(library.resolve("Sign"));
        Done = reinterpret_cast<DoneFn>(library.resolve("Done"));
        GetVersion = reinterpret_cast<GetVersionFn>(library.resolve("GetVersion"));
        EXPECT_TRUE(Init && Sign && Done && GetVersion);
    }
    QLibrary library;
    InitFn Init = nullptr;
    SignFn Sign = nullptr;
    DoneFn Done = nullptr;
    GetVersionFn GetVersion = nullptr;
};

struct TKeyPair {
    QString File;
    QByteArray PublicKey;  // the raw 32 bytes
};

// Runs the key program; the public key is read back from the line it prints.
TKeyPair MakeKey(const QString& file, const QString& user = QStringLiteral("TRADER1")) {
    QProcess keygen;
    keygen.start(QStringLiteral(RAVO_KEYGEN_FILE), {user, file});
    EXPECT_TRUE(keygen.waitForFinished(20000));
    EXPECT_EQ(keygen.exitCode(), 0) << keygen.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(keygen.readAllStandardOutput());
    static const QRegularExpression member(QStringLiteral("^\"publicKey\": \"([A-Za-z0-9+/=]{44})\"\n$"));
    const QRegularExpressionMatch match = member.match(out);
    EXPECT_TRUE(match.hasMatch()) << out.toStdString();
    return {file, QByteArray::fromBase64(match.captured(1).toLatin1())};
}

QByteArray Message(const QString& firm, const QString& user, const QString& tranName, const QString& params) {
    return (QStringLiteral("RAVO-SIGN-1\n") + firm + '\n' + user + '\n' + tranName + '\n' + params).toUtf8();
}

// Whether a "1:" signature text is the key's signature of the message.
bool Verifies(const QByteArray& publicKey, const QByteArray& message, const QString& sign) {
    if (!sign.startsWith(QLatin1String("1:"))) return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(sign.mid(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    static_cast<size_t>(publicKey.size())),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return key && md && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                            static_cast<size_t>(decoded.decoded.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

// A key file the library must refuse: another algorithm, or an Ed25519 key under a pass phrase.
void WriteOtherKey(const QString& file, bool encrypted) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        encrypted ? EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519") : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
        EVP_PKEY_free);
    ASSERT_TRUE(key);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    static char passphrase[] = "secret";
    ASSERT_EQ(PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), encrypted ? EVP_aes_256_cbc() : nullptr,
                                            encrypted ? passphrase : nullptr, encrypted ? 6 : 0, nullptr, nullptr),
              1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    WriteFileBytes(file, QByteArray(data, static_cast<qsizetype>(size)));
}

QString Config(const QString& keyFile, const QString& firm = QStringLiteral("MB0001"),
               const QString& user = QStringLiteral("TRADER1")) {
    return QStringLiteral(
               "SERVERS=127.0.0.1:2024\r\nTIMEOUT=10000\r\nINTERFACE=IFC_TradeSE\r\nFIRMID=%1\r\nUSERID=%2\r\n")
               .arg(firm, user) +
           (keyFile.isNull() ? QString() : QStringLiteral("KEYFILE=%1\r\n").arg(keyFile));
}

}  // namespace

TEST(RavoIntf, KeyProgramKeySignsTheTransactionForThatUserOnly) {
    QTemporaryDir dir;
    const TKeyPair key = MakeKey(dir.filePath("trader1.key"), QStringLiteral("trader1"));
    EXPECT_EQ(FileMode(key.File), 0600u);
    EXPECT_TRUE(ReadFileBytes(key.File).startsWith("-----BEGIN PRIVATE KEY-----\n"));

    // A second run never replaces a key that is in use.
    const QByteArray before = ReadFileBytes(key.File);
    QProcess again;
    again.start(QStringLiteral(RAVO_KEYGEN_FILE), {QStringLiteral("TRADER1"), key.File});
    ASSERT_TRUE(again.waitForFinished(20000));
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_TRUE(again.readAllStandardOutput().isEmpty());
    EXPECT_EQ(ReadFileBytes(key.File), before);

    TRavoIntf lib;
    int context = 0;
    ASSERT_EQ(lib.Init(Config(key.File, QStringLiteral(" mb0001 "), QStringLiteral("trader1")).toUtf8().constData(),
                       &context),
              0);
    ASSERT_GT(context, 0);
    const QString params = QStringLiteral("S EQBR ЦБ-1        100.00      10");
    char buffer[256] = {};
    ASSERT_EQ(lib.Sign(context, "order", params.toUtf8().constData(), buffer), 0);
    const QString sign = QString::fromLatin1(buffer);
    EXPECT_EQ(sign.size(), 90);
    EXPECT_TRUE(Verifies(key.PublicKey, Message("MB0001", "TRADER1", "ORDER", params), sign)) << sign.toStdString();

    const struct {
        const char* what;
        QByteArray message;
    } changed[] = {
        {"params", Message("MB0001", "TRADER1", "ORDER", params + ' ')},
        {"transaction", Message("MB0001", "TRADER1", "QUOTE", params)},
        {"user", Message("MB0001", "TRADER2", "ORDER", params)},
        {"firm", Message("MB0002", "TRADER1", "ORDER", params)},
    };
    for (const auto& c : changed) EXPECT_FALSE(Verifies(key.PublicKey, c.message, sign)) << c.what;
    const TKeyPair other = MakeKey(dir.filePath("other.key"));
    EXPECT_FALSE(Verifies(other.PublicKey, Message("MB0001", "TRADER1", "ORDER", params), sign));

    EXPECT_EQ(lib.Done(context), 0);
    EXPECT_EQ(lib.Sign(context, "ORDER", "", buffer), 3);
    EXPECT_EQ(lib.Done(context), 3);
}

TEST(RavoIntf, RefusesBadKeysConfigurationsAndCalls) {
    TRavoIntf lib;
    int v[4] = {};
    ASSERT_EQ(lib.GetVersion(&v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]), QLatin1String(ProgramVersion()));

    QTemporaryDir dir;
    const TKeyPair key = MakeKey(dir.filePath("good.key"));
    WriteFileBytes(dir.filePath("text.key"), "not a key\n");
    WriteOtherKey(dir.filePath("ec.key"), false);
    WriteOtherKey(dir.filePath("encrypted.key"), true);
    const struct {
        const char* what;
        QByteArray config;
        bool null;
        int code;
    } inits[] = {
        {"no KEYFILE", Config(QString()).toUtf8(), false, 7},
        {"empty KEYFILE", Config(QStringLiteral("")).toUtf8(), false, 7},
        {"missing file", Config(dir.filePath("none.key")).toUtf8(), false, 7},
        {"a folder", Config(dir.path()).toUtf8(), false, 7},
        {"text", Config(dir.filePath("text.key")).toUtf8(), false, 7},
        {"EC key", Config(dir.filePath("ec.key")).toUtf8(), false, 7},
        // Must fail without asking for a pass phrase.
        {"encrypted key", Config(dir.filePath("encrypted.key")).toUtf8(), false, 7},
        {"line without =", "SERVERS\r\nKEYFILE=" + key.File.toUtf8() + "\r\n", false, 5},
        {"null text", QByteArray(), true, 5},
    };
    for (const auto& c : inits) {
        int context = -1;
        EXPECT_EQ(lib.Init(c.null ? nullptr : c.config.constData(), &context), c.code) << c.what;
        EXPECT_EQ(context, 0) << c.what;
    }

    int context = 0;
    ASSERT_EQ(lib.Init(Config(key.File).toUtf8().constData(), &context), 0);
    const struct {
        const char* what;
        int context;
        const char* name;
        const char* params;
        int code;
    } signs[] = {
        {"unknown context", context + 1000, "ORDER", "", 3},
        {"no context", 0, "ORDER", "", 3},
        {"empty name", context, "", "", 4},
        {"blank name", context, "  ", "", 4},
        {"null name", context, nullptr, "", 4},
        {"null params", context, "ORDER", nullptr, 5},
    };
    for (const auto& c : signs) {
        char buffer[256] = {};
        EXPECT_EQ(lib.Sign(c.context, c.name, c.params, buffer), c.code) << c.what;
        EXPECT_EQ(buffer[0], '\0') << c.what;
    }
    EXPECT_EQ(lib.Done(context), 0);
}

class EcpClientTest : public TLogonTest {
protected:
    void SetUp() override {
        TLogonTest::SetUp();
        ASSERT_TRUE(LogOn());
        network = Profile->Networks().Selected();
        key = MakeKey(dir.filePath("trader.key"), User->Login());
        client = NewClient();
        messages.Messages.clear();
    }
    void TearDown() override {
        client.reset();
        TLogonTest::TearDown();
    }
    static std::unique_ptr<TEcpClient> NewClient(const QString& libraryFile = QStringLiteral(RAVOINTF_FILE)) {
        auto made = ObjectFactory().CreateObject<TEcpClient>();
        made->LibraryFile = libraryFile;
        return made;
    }
    void SigningOn(const QString& keyFile) {
        network->Signing = true;
        network->KeyFile = keyFile;
    }
    // Signs as the terminal does; the sign holds a stale text before, to see that it is cleared.
    QString SignOf(const QString& tranName, const QString& params, bool expectSent = true) {
        QString sign = QStringLiteral("stale");
        EXPECT_EQ(client->SignTransaction(tranName, params, sign), expectSent) << tranName.toStdString();
        return sign;
    }
    QByteArray UserMessage(const QString& tranName, const QString& params) const {
        return Message(User->FirmId().trimmed().toUpper(), User->Login(), tranName.toUpper(), params);
    }

    QTemporaryDir dir;
    TNetwork* network = nullptr;
    TKeyPair key;
    std::unique_ptr<TEcpClient> client;
    const TEcpStrConsts texts;
};

TEST_F(EcpClientTest, SigningOffSendsEverythingUnsigned) {
    network->Signing = false;
    network->KeyFile = key.File;
    EXPECT_TRUE(client->Init());
    EXPECT_FALSE(client->HasContext());
    EXPECT_EQ(SignOf("ORDER", "S EQBR"), QString());
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_FALSE(LogText().contains("unsigned"));
}

TEST_F(EcpClientTest, SignsExactlyTheSignedTransactionsUntilDone) {
    const char* const signedNames[] = {"ASSET_WITHDRAWAL",
                                       "EXT_REPO_NEGDEAL",
                                       "EXT_REPO_QUOTE",
                                       "NEGDEAL",
                                       "OPR_REPORT",
                                       "ORDER",
                                       "QUOTE",
                                       "REPORT",
                                       "WD_NEGDEAL",
                                       "WD_NEGDEAL_BY_NUMBER",
                                       "WD_ORDER_BY_NUMBER",
                                       "WD_ORDERS",
                                       "WD_ORDERS_PKT",
                                       "WD_QUOTE",
                                       "WD_QUOTE_BY_NUMBER",
                                       "WD_REPORT"};
    for (const char* name : signedNames) {
        EXPECT_TRUE(TEcpClient::NeedsSignature(name)) << name;
        EXPECT_TRUE(TEcpClient::NeedsSignature(QString::fromLatin1(name).toLower())) << name;
    }
    for (const char* name : {"MESSAGE_SEND", "CHANGE_PASSWORD", "CHANGE_LANGUAGE", "ORDERS", "", "WD_"})
        EXPECT_FALSE(TEcpClient::NeedsSignature(name)) << name;

    SigningOn(key.File);
    ASSERT_TRUE(client->Init());
    ASSERT_TRUE(client->HasContext());
    const QString params = QStringLiteral("B EQBR ЦБ-1        101.50       5");
    for (const char* name : {"ORDER", "wd_order_by_number", "WD_ORDERS_PKT"}) {
        const QString sign = SignOf(name, params);
        EXPECT_TRUE(Verifies(key.PublicKey, UserMessage(name, params), sign)) << name << " " << sign.toStdString();
    }
    for (const char* name : {"MESSAGE_SEND", "CHANGE_PASSWORD", "CHANGE_LANGUAGE", ""})
        EXPECT_EQ(SignOf(name, params), QString()) << name;

    client->Done();
    EXPECT_FALSE(client->HasContext());
    // Signing is still on in the profile: an unsigned transaction is worth a warning.
    EXPECT_EQ(SignOf("ORDER", params), QString());
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("RAVO signing library version ") + ProgramVersion()));
    EXPECT_TRUE(log.contains("RAVO signing library was initialized."));
    EXPECT_TRUE(log.contains("RAVO signing library was uninitialized."));
    EXPECT_TRUE(log.contains(QRegularExpression("\tWARNING\t.*ORDER goes out unsigned")));
    // The key file's path may be logged; its contents never.
    const QList<QByteArray> pemLines = ReadFileBytes(key.File).split('\n');
    EXPECT_FALSE(log.contains(QString::fromLatin1(pemLines.at(1))));
}

TEST_F(EcpClientTest, InitFailuresEndTheLogOnWithOneBox) {
    WriteFileBytes(dir.filePath("text.key"), "not a key\n");
    QFile::setPermissions(dir.filePath("text.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString keyError = Format(texts.CtxInitError, {7, texts.ErrorText(7)});
    const QString noLibrary = Format(texts.CtxInitError, {0, Format(texts.LibInitError, {2})});
    // Run where the library lies: a relative path must still not find it.
    const QString oldDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(QStringLiteral(RAVOINTF_FILE)).path()));
    const struct {
        const char* what;
        QString libraryFile;
        QString keyFile;
        QString box;
    } cases[] = {
        {"empty key file", RAVOINTF_FILE, QString(), keyError},
        {"not a key", RAVOINTF_FILE, dir.filePath("text.key"), keyError},
        {"no library", dir.filePath("libravointf.so"), key.File, noLibrary},
        {"relative library path", "./libravointf.so", key.File, noLibrary},
    };
    for (const auto& c : cases) {
        client = NewClient(c.libraryFile);
        SigningOn(c.keyFile);
        messages.Messages.clear();
        EXPECT_FALSE(client->Init()) << c.what;
        EXPECT_FALSE(client->HasContext()) << c.what;
        ASSERT_EQ(messages.Messages.size(), 1u) << c.what;
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error) << c.what;
        EXPECT_EQ(messages.Messages[0].Text, c.box) << c.what;
    }
    QDir::setCurrent(oldDir);
    EXPECT_EQ(LogText().count("EcpClient.Init error"), 4);
}

TEST_F(EcpClientTest, AKeyFileThatOthersMayReadIsRefusedWithTheReason) {
    const struct {
        QFileDevice::Permissions mode;
        const char* text;  // empty: the key is used
    } cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, ""},
        {QFileDevice::ReadOwner, ""},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, "0640"},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther, "0604"},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup, "0620"},
        {QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, "0444"},
    };
    SigningOn(key.File);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(QFile::setPermissions(key.File, c.mode));
        client = NewClient();
        messages.Messages.clear();
        if (!*c.text) {
            EXPECT_TRUE(client->Init());
            EXPECT_TRUE(client->HasContext());
            EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
            continue;
        }
        EXPECT_FALSE(client->Init()) << "the log-on ends";
        EXPECT_FALSE(client->HasContext());
        ASSERT_EQ(messages.Messages.size(), 1u);
        const QString box = messages.Messages[0].Text;
        EXPECT_TRUE(box.startsWith(Format(texts.CtxInitError, {7, QString()}).chopped(1))) << box.toStdString();
        EXPECT_TRUE(box.contains(
            QStringLiteral("permissions %1 of the key file \"%2\" are too open").arg(QLatin1String(c.text), key.File)))
            << box.toStdString();
    }
}

TEST_F(EcpClientTest, LibraryFailuresAfterInitStopTheTransaction) {
    SigningOn(key.File);
    ASSERT_TRUE(client->Init());
    // The library forgets every context, the client's among them.
    TRavoIntf lib;
    int last = 0;
    ASSERT_EQ(lib.Init(Config(key.File).toUtf8().constData(), &last), 0);
    for (int context = 1; context <= last; ++context) lib.Done(context);

    EXPECT_EQ(SignOf("ORDER", "S EQBR", false), QString());
    client->Done();
    EXPECT_FALSE(client->HasContext());
    EXPECT_EQ(messages.Texts(), QStringList({Format(texts.SignError, {3, texts.ErrorText(3)}),
                                             QStringLiteral("EcpClient.Done error: ECP Done Error 3.")}));
    const QString log = LogText();
    EXPECT_TRUE(log.contains("EcpClient.SignTransaction error"));
    EXPECT_TRUE(log.contains("EcpClient.Done error"));
}
