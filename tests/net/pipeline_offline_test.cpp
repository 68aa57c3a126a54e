// The pipeline's rules that need no server, and its failures when there is none.

#include "core/json.h"
#include "net/network_client.h"
#include "net/reference_clients.h"
#include "net/user_client.h"
#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace {

// Exposes protected helpers of TNetworkClient so the tests can call them directly.
class TProbeClient : public TNetworkClient {
public:
    using TNetworkClient::CheckResponse;
    using TNetworkClient::MakeURL;
    using TNetworkClient::MaskedText;
};

}  // namespace

// MakeRootURL lowercases the server path, and MakeURL adds cs/ and the resource. A backslash
// appended to RootURL does not show up in the built URL.
TEST(Pipeline, AddressesAndBodies) {
    TProbeClient c;
    c.RootURL = TNetworkClient::MakeRootURL("127.0.0.1", 8008, "TradeEngine");
    EXPECT_EQ(c.MakeURL("login"), "http://127.0.0.1:8008/tradeengine/cs/login");
    c.RootURL += "\\";
    EXPECT_EQ(c.MakeURL("update/3"), "http://127.0.0.1:8008/tradeengine/cs/update/3");

    TJson body = TJson::object();
    body["sessionid"] = 42;
    body["name"] = "Ценные бумаги";
    EXPECT_EQ(
        TNetworkClient::MakeBody(body),
        QByteArray(
            R"({"sessionid":42,"name":"\u0426\u0435\u043d\u043d\u044b\u0435 \u0431\u0443\u043c\u0430\u0433\u0438"})"));
    // SessionBody builds an object holding only the sessionid member.
    EXPECT_EQ(TNetworkClient::SessionBody(7), QByteArray(R"({"sessionid":7})"));
}

TEST(Pipeline, ResponseChecks) {
    struct Case {
        const char* answer;
        bool ok;
        const char* error;
        int halt;
    };
    // In this table halt stays -1 for a plain result and for an error member written with a blank
    // after the colon. It becomes 0 when an error member or a nested error is seen without a halt
    // value. An error counts only at the top level, and a "(nnn) " prefix with the blanks after it
    // is cut off. An empty answer fails with a message led by ClientName.
    const Case cases[] = {
        {R"({"result":"1"})", true, "", -1},
        {R"({"error":"(262) Wrong password"})", false, "Wrong password", 0},
        {R"({"error":"(262)   spaced"})", false, "spaced", 0},
        {R"({"error":"Plain text"})", false, "Plain text", 0},
        {R"({"error": "with a blank is not seen"})", true, "", -1},
        {R"({"error":""})", true, "", 0},
        {R"({"halt":1})", false, "", 1},
        {R"({"halt":1,"error":"(001) Session ended"})", false, "Session ended", 1},
        {R"({"halt":0})", true, "", 0},
        {R"({"data":{"error":"nested"}})", true, "", 0},
        {"", false, "ProbeClient.Execute: Received empty response", -1},
    };
    for (const Case& c : cases) {
        TProbeClient client;
        client.ClientName = "ProbeClient";
        // halt and error are reset per case because CheckResponse leaves halt untouched where the
        // table expects -1.
        int halt = -1;
        QString error;
        EXPECT_EQ(client.CheckResponse(hmPost, "x", halt, error, QByteArray(c.answer)), c.ok) << c.answer;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.answer;
        EXPECT_EQ(halt, c.halt) << c.answer;
    }
    TProbeClient client;
    client.ClientName = "ProbeClient";
    int halt = -1;
    QString error;
    // Broken JSON raises instead of returning false, and the message begins with the client name
    // and a parse marker.
    try {
        client.CheckResponse(hmPost, "x", halt, error, QByteArray(R"({"error":"unterminated)"));
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("ProbeClient. Parse Response Error. ")) << e.what();
    }
}

TEST(Pipeline, SecretsAreMaskedInTheLog) {
    // Password values become ***, while other members and the JSON layout stay as they were.
    EXPECT_EQ(TProbeClient::MaskedText("login", R"({"userid":"TRADER1","password":"demo1","language":"English"})"),
              R"({"userid":"TRADER1","password":"***","language":"English"})");
    // A long numeric sessionid turns into a string that keeps only its last two digits.
    EXPECT_EQ(TProbeClient::MaskedText("x", R"({"sessionid":12345678,"name":"ORDERS"})"),
              R"({"sessionid":"***78","name":"ORDERS"})");
    // For CHANGE_PASSWORD the params member is hidden as well. The sessionid 5 is too short to
    // keep any digits.
    EXPECT_EQ(
        TProbeClient::MaskedText("exec", R"({"sessionid":5,"tranname":"CHANGE_PASSWORD","params":"OLD=a NEW=b"})"),
        R"({"sessionid":"***","tranname":"CHANGE_PASSWORD","params":"***"})");
    // Text that does not parse is not echoed; only its size is logged, here 18 bytes.
    EXPECT_EQ(TProbeClient::MaskedText("x", R"({"password":broken)"), "(18 bytes, not shown)");
    // A JSON array with nothing to mask comes out as it went in.
    EXPECT_EQ(TProbeClient::MaskedText("x", "[\"ORDERS|\"]"), "[\"ORDERS|\"]");
    // An error answer may echo the request inside another member.
    EXPECT_EQ(TProbeClient::MaskedText("x", R"({"error":"x","request":{"sessionid":"7654321","password":"pw"}})"),
              R"({"error":"x","request":{"sessionid":"***","password":"***"}})");

    // Short ids are hidden whole: two of five digits say too much.
    const std::pair<qint64, const char*> ids[] = {{0, "***"},        {42, "***"},          {12345, "***"},
                                                  {123456, "***56"}, {1234567, "***67"},   {-1234567, "***67"},
                                                  {-42, "***"},      {2147483647, "***47"}};
    // Ids of up to five digits show no digits at all, and negative ids are judged by magnitude.
    // From six digits on the last two remain: 123456 gives ***56 and -1234567 gives ***67, so the
    // sign is dropped.
    for (const auto& [id, masked] : ids) EXPECT_EQ(TNetworkClient::MaskSessionId(id), masked) << id;
}

TEST(Pipeline, NoServerIsASocketErrorAndNothingRaises) {
    TMessageRecorder messages;
    QTcpServer probe;
    // Taking the port from a listener that is then closed gives an address where nothing accepts
    // connections.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();  // nobody listens there now
    TNetworkClient client;
    client.RootURL = TNetworkClient::MakeRootURL("127.0.0.1", port, "TradeEngine");
    QByteArray response = "stale";
    // Post fails at the socket level and clears the response rather than leaving the stale value.
    EXPECT_FALSE(client.Post("login", "{}", response));
    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(client.LastErrorKind(), int(TNetErrorKind::SocketError));

    // The session client shows it, prefixed for the log-on.
    auto user = ObjectFactory().CreateObject<TUserClient>();
    user->RootURL = client.RootURL;
    TLoginRec rec;
    EXPECT_FALSE(user->ExecuteLogin(rec));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(
        messages.Messages[0].Text.startsWith("Error logging on server.\n\nThe trading server can not be reached. ("))
        << messages.Messages[0].Text.toStdString();
}

TEST(Pipeline, AbortedClientFailsAtOnce) {
    TNetworkClient client;
    client.RootURL = "http://127.0.0.1:9/x";
    // After Abort, Get returns false with the general Error kind, not SocketError.
    client.Abort();
    QByteArray response;
    EXPECT_FALSE(client.Get("time", response));
    EXPECT_EQ(client.LastErrorKind(), int(TNetErrorKind::Error));
}

TEST(SessionClient, LogonErrorTextAndDates) {
    auto client = ObjectFactory().CreateObject<TUserClient>();
    // LoginErrorText cuts the "Login: " lead and the "(262) " code, trims trailing blanks and
    // reduces the trailing dots to one. Text without these parts only gets the prefix.
    EXPECT_EQ(client->LoginErrorText("Login: (262) Wrong password or login...  "),
              "Error logging on server.\n\nWrong password or login.");
    EXPECT_EQ(client->LoginErrorText("Unknown user"), "Error logging on server.\n\nUnknown user");

    struct Case {
        const char* text;
        const char* expected;  // ISO, or "" for none
    };
    const Case cases[] = {
        {"2026-12-12", "2026-12-12T00:00:00"},
        {"2026-12-12 10:15:30", "2026-12-12T10:15:30"},
        {"2026-12-12 10:15", "2026-12-12T00:00:00"},
        {"12.12.2026", ""},
        {"2026-12", ""},
        {"", ""},
    };
    // ParseServerDateTime takes yyyy-MM-dd, optionally with hh:mm:ss. A time without seconds falls
    // back to the date at midnight, and other shapes give an invalid value.
    for (const Case& c : cases) {
        const QDateTime d = ParseServerDateTime(QString::fromUtf8(c.text));
        EXPECT_EQ(d.isValid() ? d.toString(Qt::ISODate) : QString(), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ReferenceClients, SettlementCurrencyLines) {
    QHash<QString, QString> map;
    // Both sides of each line are trimmed and the currency is cut to three characters, so RUBX
    // becomes RUB while EU stays. Lines without "=" or with an empty side are skipped, which
    // leaves 3 entries.
    TSecCurrencyClient::ParseLines("SU26238=RUBX\r\nGAZP = USD \nBROKEN\n=EUR\nEMPTY=\nLKOH=EU\n", map);
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value("SU26238"), "RUB");
    EXPECT_EQ(map.value("GAZP"), "USD");
    EXPECT_EQ(map.value("LKOH"), "EU");
    // SplitAnswerLines splits on CRLF or LF and drops the empty tail, so an empty answer gives no
    // lines.
    EXPECT_EQ(SplitAnswerLines("a\r\nb\n"), (QStringList{"a", "b"}));
    EXPECT_TRUE(SplitAnswerLines("").isEmpty());
}
