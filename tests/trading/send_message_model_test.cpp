// The message text goes to the server on one line and is counted as it goes.

#include "trading/send_message_model.h"

#include <gtest/gtest.h>

// LF, CR LF, CR, U+2029, U+2028 and tab each become one blank, and a CR LF pair counts as one
// break. The counter shows the sent length out of 256, and 300 typed characters are cut to 256.
// Typing one, tab, two, two line feeds and three sends "one two  three", which is 14 of 256.
TEST(SendMessageModel, EveryLineBreakAndTabBecomesOneBlankAndTheCounterCountsWhatIsSent) {
    struct TCase {
        QString Typed, Sent, Counter;
    };
    const TCase cases[] = {
        {"one\ntwo", "one two", "7/256"},
        {"one\r\ntwo", "one two", "7/256"},
        {"one\rtwo", "one two", "7/256"},
        {QString("one") + QChar(0x2029) + "two", "one two", "7/256"},
        {QString("one") + QChar(0x2028) + "two", "one two", "7/256"},
        {"one\ttwo\n\nthree", "one two  three", "14/256"},
        {"\r\n", " ", "1/256"},
        {"", "", "0/256"},
        {QString(300, 'x'), QString(256, 'x'), "256/256"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        TSendMessageModel model;
        model.SetText(c.Typed);
        EXPECT_EQ(model.MessageText(), c.Sent);
        EXPECT_EQ(model.LengthText(), c.Counter);
    }
}

// Send throws while no recipient is set. AddressTo drops the trailing blank and sets a user
// recipient. Text of blanks, tab and line feed cannot be sent, and switching the recipient kind
// clears the recipient.
TEST(SendMessageModel, SendNeedsARecipientAndTextThatIsNotBlank) {
    TSendMessageModel model;
    model.SetText("hello");
    EXPECT_FALSE(model.CanSend());
    EXPECT_THROW(model.Send(), std::exception) << "no firm or user";
    model.AddressTo("TRADER2 ");
    EXPECT_EQ(model.RecipientKind(), TSendMessageModel::rkUser);
    EXPECT_EQ(model.Recipient(), "TRADER2");
    EXPECT_TRUE(model.CanSend());
    model.SetText(" \n\t ");
    EXPECT_FALSE(model.CanSend());
    // Another kind of recipient starts without one.
    model.SetText("hello");
    model.SetRecipientKind(TSendMessageModel::rkFirm);
    EXPECT_TRUE(model.Recipient().isEmpty());
    EXPECT_FALSE(model.CanSend());
}
