/*
 * Tests masking of password values in key=value lines and cutting of long text with a note on what
 * was left out.
 */
#include "core/quoted_value.h"

#include <gtest/gtest.h>

// Only the keys CURRENTPW and NEWPW match, in any case and with spaces around the key. Everything
// after the first "=" up to the line end becomes "****". NEWPWD, PW, a key with no "=" and a key
// inside another value are left as they are.
TEST(MaskSecretParams, HidesOnlyThePasswordValues) {
    struct TCase {
        const char* Lines;
        const char* Masked;
    };
    const TCase cases[] = {
        {"CURRENTPW=old1\r\nNEWPW=new1", "CURRENTPW=****\r\nNEWPW=****"},
        {" currentpw =a=b\r\nLANG=EN\r\n", " currentpw =****\r\nLANG=EN\r\n"},
        {"NewPw=x", "NewPw=****"},
        {"NEWPWD=keep\r\nPW=keep\r\nCURRENTPW", "NEWPWD=keep\r\nPW=keep\r\nCURRENTPW"},
        {"NOTE=NEWPW=x", "NOTE=NEWPW=x"},
        {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(MaskSecretParams(c.Lines), QString::fromLatin1(c.Masked)) << c.Lines;
}

// Cut where the limit falls, never inside a character outside the basic plane; the note counts
// characters as a person does.
TEST(CutLongText, KeepsTheLimitAndSaysHowMuchWasLeftOut) {
    // face is one character but two UTF-16 units. "abcde"+face+face at limit 6 would split a face,
    // so the cut is at 5 and the note counts 2 characters, not 4 units.
    const QString face = QStringLiteral("\U0001F600");
    struct TCase {
        QString Text;
        int Limit;
        QString Cut;
    };
    const TCase cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef... (1 more characters)"},
        {"abcde" + face + face, 6, "abcde... (2 more characters)"},
        {"abcd" + face + face, 6, "abcd" + face + "... (1 more characters)"},
        {"", 0, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(CutLongText(c.Text, c.Limit), c.Cut) << c.Text.toStdString();
}
