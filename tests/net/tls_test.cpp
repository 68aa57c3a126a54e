// An encrypted link: the profile's "https" scheme, with the server's certificate verified.

#include "net/profile.h"
#include "net/user.h"
#include "net/user_client.h"
#include "ravosim/server.h"
#include "support/session_fixture.h"

#include <QProcess>

namespace {

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
bool MakeCertificate(const QString& folder, QString& cert, QString& key) {
    cert = folder + "/cert.pem";
    key = folder + "/key.pem";
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                              "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

}  // namespace

TEST(Tls, VerifiedCertificatesOnly) {
    TTempHome home;
    QString cert, key;
    ASSERT_TRUE(MakeCertificate(home.Path(), cert, key));
    ravo::sim::ServerOptions options;
    options.tlsCertFile = cert.toStdString();
    options.tlsKeyFile = key.toStdString();
    ravo::sim::Server server(options);
    server.start();
    const QString root =
        TNetworkClient::MakeRootURL("127.0.0.1", static_cast<uint16_t>(server.port()), "TradeEngine", "https");
    EXPECT_TRUE(root.startsWith("https://"));

    QByteArray response;
    {
        TNetworkClient unknown;  // the certificate is not trusted
        TNetworkClient::CaFile().clear();
        unknown.RootURL = root;
        EXPECT_FALSE(unknown.Get("time", response));
        EXPECT_GE(unknown.LastErrorKind(), 0);
    }
    {
        TNetworkClient trusted;
        TNetworkClient::CaFile() = cert;
        trusted.RootURL = root;
        EXPECT_TRUE(trusted.Get("time", response));
        EXPECT_TRUE(response.contains("\"1\""));
    }
    {
        TNetworkClient plain;  // plain HTTP to an encrypted port gets no answer it can use
        plain.RootURL = TNetworkClient::MakeRootURL("127.0.0.1", static_cast<uint16_t>(server.port()), "TradeEngine");
        plain.ReadTimeout = 2000;
        EXPECT_FALSE(plain.Get("time", response));
    }
    TNetworkClient::CaFile().clear();
}
