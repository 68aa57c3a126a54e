// The append-only journal: whole lines, a header once, and a line cut off by a crash never joined
// to the next.

#include "core/line_journal.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(LineJournal, AppendsLinesAfterOneHeaderAndKeepsACutOffLineApart) {
    TTempHome home;
    const QString name = home.Path() + "/state.json.journal";
    EXPECT_TRUE(TLineJournal::Read(name).isEmpty()) << "no file: no lines";
    {
        TLineJournal journal(name, "{\"Owner\":1}");
        journal.Append("{\"N\":1}");
        journal.Append("{\"N\":2}");
    }
    EXPECT_EQ(ReadFileBytes(name), "{\"Owner\":1}\n{\"N\":1}\n{\"N\":2}\n");
    EXPECT_EQ(FileMode(name), 0600u);

    // A crash in the middle of a line; the next run appends to the same file.
    WriteFileBytes(name, ReadFileBytes(name) + "{\"N\":");
    TLineJournal again(name, "{\"Owner\":1}");
    again.Append("{\"N\":4}");
    EXPECT_EQ(TLineJournal::Read(name),
              (QList<QByteArray>{"{\"Owner\":1}", "{\"N\":1}", "{\"N\":2}", "{\"N\":", "{\"N\":4}"}));

    EXPECT_TRUE(again.Remove());
    EXPECT_FALSE(QFile::exists(name));
    again.Append("{\"N\":5}");
    EXPECT_EQ(ReadFileBytes(name), "{\"Owner\":1}\n{\"N\":5}\n") << "a new journal starts with its header";
}

TEST(LineJournal, NeverWritesThroughALink) {
    TTempHome home;
    const QString target = home.Path() + "/elsewhere";
    const QString name = home.Path() + "/state.json.journal";
    ASSERT_TRUE(QFile::link(target, name));
    TLineJournal journal(name, "{}");
    EXPECT_THROW(journal.Append("{}"), std::exception);
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
