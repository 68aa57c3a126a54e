// Messages between the demo firms' traders, written in the send-message dialog and read in the
// viewer; and the password changed from its dialog, against the exchange simulator.

#include "cache/cache_snapshot.h"
#include "core/json.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "net/profile.h"
#include "ravosim/exchange.h"
#include "shell/change_pwd_dialog.h"
#include "shell/send_message_dialog.h"
#include "shell/view_message_dialog.h"
#include "support/modal_answer.h"
#include "tables/trd_table.h"
#include "trading/send_message_model.h"
#include "trading/view_message.h"
#include "transaction_dialogs_fixture.h"
#include "views/controls/lookup_combo.h"
#include "views/grid/grid_view.h"
#include "views/sheets/table_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class Messages : public TTransactionDialogsTest {
protected:
    void SetUp() override {
        TTransactionDialogsTest::SetUp();
        Quiet();
    }
    // The server's answers go to the status line, and nothing asks before sending.
    static void Quiet() {
        Profile->SetSyncTrans(false);
        Profile->SetConfirmTrans(false);
    }
    void Relogon(const char* login, const char* password = "demo1") {
        LogOff();
        ui.Login = login;
        ui.Password = password;
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        Quiet();
        messages.Messages.clear();
    }
    // A message sent by another terminal of the user, as the exchange takes it.
    void SendFromExchange(const std::string& from, const QString& text, const QString& toUser) {
        ravo::sim::Exchange& exchange = server->exchange();
        const TJson login = TJson::parse(exchange.login(from, "demo1", "EN", "127.0.0.1"));
        const int64_t session = login["sessionid"].get<int64_t>();
        const QString params = text.leftJustified(256, ' ') + "  " + QString(12, ' ') + toUser.leftJustified(12, ' ');
        const std::string answer = exchange.exec(session, "MESSAGE_SEND", params.toStdString(), "", false);
        ASSERT_NE(answer.find("\"code\":0"), std::string::npos) << answer;
        exchange.logout(session);
    }
    // The cache's messages: VER to USR_I (0 for none), and the texts by VER.
    QMap<qint64, int> ReadMarks() {
        QMap<qint64, int> out;
        const QString alias = CacheAlias("BCMESSAGES");
        const QVariant count = Scalar("SELECT COUNT(*) FROM " + alias);
        for (int i = 0; i < count.toInt(); ++i) {
            const QVariant ver =
                Scalar(QStringLiteral("SELECT VER FROM %1 ORDER BY VER ROWS %2 TO %2").arg(alias).arg(i + 1));
            const QVariant mark =
                Scalar(QStringLiteral("SELECT USR_I FROM %1 WHERE VER = :V").arg(alias), {{"V", ver}});
            out.insert(ver.toLongLong(), mark.toInt());
        }
        return out;
    }
    qint64 VerOfText(const QString& text) {
        return Scalar(QStringLiteral("SELECT VER FROM %1 WHERE MSGTEXT = :T").arg(CacheAlias("BCMESSAGES")),
                      {{"T", text}})
            .toLongLong();
    }

    // The viewer as the main window opens it without a row: on no message in particular.
    bool OpenViewerWithoutRow() { return ExecuteViewMessageDialog(window.get(), nullptr, 0); }
};

// What the viewer showed when it opened.
struct TViewed {
    bool Opened = false;
    QString Title, From, To, Text, TimeCaption;
    bool Urgent = false, Back = false, Next = false, Reply = false;
};

TViewed ReadViewer(TdlgViewMessage& d) {
    TViewed v;
    v.Opened = true;
    v.Title = d.windowTitle();
    v.From = d.FromLabel()->text();
    v.To = d.ToLabel()->text();
    v.Text = d.TextView()->toPlainText();
    v.TimeCaption = d.TimeCaption()->text();
    v.Urgent = !d.UrgencyPicture()->isHidden();
    v.Back = d.BackButton()->isEnabled();
    v.Next = d.NextButton()->isEnabled();
    v.Reply = d.ReplyButton()->isEnabled();
    return v;
}

// What the next viewer showed once its messages were read; it is closed then.
TViewed ReadNextViewer(const std::function<void()>& open) {
    TViewed viewed;
    AnswerNextModal(
        [&](QWidget* w) {
            auto& d = *qobject_cast<TdlgViewMessage*>(w);
            ASSERT_TRUE(WaitUntil([&] { return d.Model().Loaded(); }));
            viewed = ReadViewer(d);
            d.reject();
        },
        "TdlgViewMessage");
    open();
    return viewed;
}

}  // namespace

TEST_F(Messages, ATwoLineMessageIsReadInTheOtherFirmsViewerRepliedToAndStaysRead) {
    // TRADER1 writes to TRADER2's firm: two lines, urgent; the dialog stays open for the next one.
    struct {
        bool Opened = false, StillOpen = false, SendEnabledBefore = true, SendEnabled = false;
        QString Counter, CounterAfter, Recipient;
    } sent;
    AnswerNextModal(
        [&](QWidget* w) {
            auto& d = *qobject_cast<TdlgSendMessage*>(w);
            sent.Opened = true;
            sent.SendEnabledBefore = d.SendButton()->isEnabled();
            // The firm chosen from the box's list.
            ASSERT_GE(d.Model().Firms()->FindKey("FIRM02"), 0);
            d.RecipientBox()->SetKeyValue("FIRM02");
            emit d.RecipientBox()->LookupChanged();
            sent.Recipient = d.Model().Recipient();
            QTest::keyClicks(d.TextEdit(), "First line");
            QTest::keyClick(d.TextEdit(), Qt::Key_Return);
            QTest::keyClicks(d.TextEdit(), "second");
            sent.Counter = d.LengthLabel()->text();
            d.findChild<QCheckBox*>("chkUrgent")->click();
            sent.SendEnabled = d.SendButton()->isEnabled();
            d.SendButton()->click();
            sent.StillOpen = d.isVisible();
            sent.CounterAfter = d.LengthLabel()->text();
            d.findChild<QPushButton*>("btnClose")->click();
        },
        "TdlgSendMessage");
    Trigger("SendMessage");
    ASSERT_TRUE(sent.Opened);
    EXPECT_FALSE(sent.SendEnabledBefore) << "no recipient and no text yet";
    EXPECT_EQ(sent.Recipient, "FIRM02");
    EXPECT_TRUE(sent.SendEnabled);
    EXPECT_EQ(sent.Counter, "17/256");
    EXPECT_TRUE(sent.StillOpen);
    EXPECT_EQ(sent.CounterAfter, "0/256") << "ready for the next message";
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();

    // TRADER2's viewer opens on it: unread and urgent; the line break went as a blank.
    Relogon("TRADER2");
    Settle();
    const qint64 first = VerOfText("First line second");
    ASSERT_GT(first, 0);
    EXPECT_EQ(ReadMarks().value(first), 0);
    Trigger("BCMessages");
    TTableWindow* window = sheets->ActiveWindow();
    ASSERT_NE(window, nullptr);
    TTrdTable* table = window->Table();
    ASSERT_TRUE(table->WaitForRead());
    auto boldOf = [table](qint64 ver) {
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetInteger("VER") == ver) return table->IsBoldRecord();
        }
        return false;
    };
    EXPECT_TRUE(boldOf(first)) << "unread";

    TViewed viewed;
    bool replied = false;
    QString replyTo;
    bool replyAsUser = false;
    AnswerNextModal(
        [&](QWidget* w) {
            auto& d = *qobject_cast<TdlgViewMessage*>(w);
            ASSERT_TRUE(WaitUntil([&] { return d.Model().Loaded(); }));
            viewed = ReadViewer(d);
            // Reply: the send dialog addressed to the sender, a user of another firm.
            AnswerNextModal(
                [&](QWidget* s) {
                    auto& send = *qobject_cast<TdlgSendMessage*>(s);
                    replyTo = send.RecipientBox()->text();
                    replyAsUser = send.findChild<QRadioButton*>("rbUser")->isChecked();
                    QTest::keyClicks(send.TextEdit(), "Received");
                    send.SendButton()->click();
                    replied = send.SentCount() == 1;
                    send.reject();
                },
                "TdlgSendMessage");
            d.ReplyButton()->click();
            d.reject();
        },
        "TdlgViewMessage");
    ASSERT_TRUE(OpenViewerWithoutRow());
    ASSERT_TRUE(viewed.Opened);
    EXPECT_EQ(viewed.From, "TRADER1");
    EXPECT_EQ(viewed.To, "FIRM02");
    EXPECT_EQ(viewed.Text, "First line second");
    EXPECT_TRUE(viewed.Urgent);
    EXPECT_TRUE(viewed.Reply);
    EXPECT_EQ(viewed.TimeCaption, GetText("ViewMessage", "SentTimePrompt", "Sent:"));
    EXPECT_TRUE(viewed.Title.startsWith(GetText("ViewMessage", "Caption", "Message") + " - "))
        << viewed.Title.toStdString();
    EXPECT_EQ(replyTo, "TRADER1");
    EXPECT_TRUE(replyAsUser);
    EXPECT_TRUE(replied) << messages.Texts().join('\n').toStdString();

    // Read: in the cache, and the window shows it so.
    ASSERT_TRUE(WaitUntil([&] { return ReadMarks().value(first) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return table->WaitForRead() && !boldOf(first); }));

    // The next message makes the server send the messages again whole: the mark stays.
    SendFromExchange("TRADER1", "Next one", "TRADER2");
    Settle();
    const qint64 next = VerOfText("Next one");
    ASSERT_GT(next, first);
    const QMap<qint64, int> marks = ReadMarks();
    EXPECT_EQ(marks.value(first), 1);
    EXPECT_EQ(marks.value(next), 0);

    // Nothing urgent is unread now: the viewer opens on the newest message.
    viewed = ReadNextViewer([&] { ASSERT_TRUE(OpenViewerWithoutRow()); });
    EXPECT_EQ(viewed.Text, "Next one");
    EXPECT_FALSE(viewed.Urgent);
    EXPECT_TRUE(viewed.Back);
    EXPECT_FALSE(viewed.Next);
    ASSERT_TRUE(WaitUntil([&] { return ReadMarks().value(next) == 1; }));

    // From a row of the window: on that row's message.
    ASSERT_TRUE(WaitUntil([&] { return table->WaitForRead() && table->UpToDate(); }));
    int row = -1;
    for (int r = 1; r <= table->GetRecordCount() && row < 0; ++r) {
        table->SetRecNo(r);
        if (table->GetInteger("VER") == first) row = r - 1;
    }
    ASSERT_GE(row, 0);
    TRavoGridView* grid = TSheets::GridOf(window);
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QCoreApplication::processEvents();
    viewed = ReadNextViewer([&] { Trigger("ViewMessage"); });
    EXPECT_EQ(viewed.Text, "First line second");
    EXPECT_TRUE(viewed.Next);
}
