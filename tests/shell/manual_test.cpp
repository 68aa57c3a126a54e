// The user manual: made from its Markdown text with a page per chapter and its pictures, and
// opened by F1 from the main window.

#include "shell/main_window.h"
#include "table_fixture.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Both counts stay zero when the PDF cannot be opened, so a missing file fails every later count
// check.
struct TPdfCounts {
    int pages = 0, images = 0;
};

// Qt's writer keeps its object dictionaries readable; only the streams are packed.
TPdfCounts CountPdf(const QString& file) {
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = pdf.readAll();
    TPdfCounts counts;
    // The lookahead keeps "/Type /Pages" and longer names out, so only page objects count:
    // "/Type/Page" counts, "/Type /Pages" does not.
    counts.pages = static_cast<int>(
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
    // Counts image objects by their subtype with exactly one space, relying on the readable
    // dictionaries described above.
    counts.images = static_cast<int>(bytes.count("/Subtype /Image"));
    return counts;
}

// Returns the tool's exit code, or -1 when it runs past 60 seconds or does not exit normally, so a
// hang or crash never reads as success.
int MakeManual(const QString& in, const QString& out) {
    QProcess tool;
    tool.start(QStringLiteral(RAVO_MAKE_MANUAL), {in, out});
    if (!tool.waitForFinished(60000)) return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void WriteText(const QString& file, const QString& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Takes file URLs in place of the desktop, recording each one instead of launching a viewer.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // A slot, because setUrlHandler calls the handler by the method name "Open".
    void Open(const QUrl& url) { Opened << url; }
};

}  // namespace

TEST(Manual, EachChapterStartsAPageAndEveryPictureIsInTheDocument) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("images")));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("images/a.png"))));
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("images/b.png"))));
    // Three short chapters would fit on one page: each starts its own.
    const QString md = dir.filePath(QStringLiteral("manual.md"));
    // Three level-1 chapters plus a level-2 "Part" that must not start a page, so exactly 3 pages
    // and the 2 pictures are expected.
    WriteText(md, QStringLiteral("# One\n\nText.\n\n![A](images/a.png)\n\n## Part\n\nMore.\n\n"
                                 "# Two\n\n![B](images/b.png)\n\n# Three\n\nThe end.\n"));
    const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
    ASSERT_EQ(MakeManual(md, pdf), 0);
    const TPdfCounts counts = CountPdf(pdf);
    EXPECT_EQ(counts.pages, 3);
    EXPECT_EQ(counts.images, 2);

    // A picture that is not there fails the build and leaves no half-made manual.
    WriteText(md, QStringLiteral("# One\n\n![Gone](images/gone.png)\n"));
    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    // A missing picture must give exit code 1, and the output file must not exist afterwards.
    EXPECT_EQ(MakeManual(md, broken), 1);
    EXPECT_FALSE(QFileInfo::exists(broken));
}

TEST(Manual, TheBuiltManualHasAPageForEachChapterAndEveryPicture) {
    QFile source(QStringLiteral(RAVO_MANUAL_SOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    // Matches "# " only at the start of the text or of a line; "## Part" does not match, because
    // "#" must be followed directly by a space.
    const int chapters = static_cast<int>(text.count(QRegularExpression(QStringLiteral("(^|\\n)# "))));
    QSet<QString> pictures;
    // The set keeps each PNG path under images/ once, so a picture used twice counts once against
    // the PDF's image count.
    for (const auto& m : QRegularExpression(QStringLiteral("\\]\\((images/[^)]+\\.png)\\)")).globalMatch(text))
        pictures.insert(m.captured(1));
    // Lower bounds keep an empty or cut-down source from passing the comparisons below with zero
    // on both sides.
    ASSERT_GE(chapters, 8);
    ASSERT_GE(pictures.size(), 5);
    const TPdfCounts counts = CountPdf(QStringLiteral(RAVO_MANUAL_PDF));
    // At least one page per chapter, since a chapter can run over more than one page.
    EXPECT_GE(counts.pages, chapters);
    EXPECT_EQ(counts.images, pictures.size());
}

TEST_F(TTablesTest, F1OpensTheBuiltManual) {
    TUrlCatcher catcher;
    // File URLs go to the catcher's Open slot; the TUnset object removes the handler whenever the
    // test leaves, early ASSERT returns included.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    struct TUnset {
        ~TUnset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;
    TfrmMain window;
    window.show();
    window.activateWindow();
    // F1 is sent to the window, so the test waits until the window is active before pressing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.Action("HelpContents")->isEnabled());
    EXPECT_FALSE(window.Action("HelpSupport")->isVisible()) << "no support link in this build";
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_EQ(catcher.Opened.size(), 1);
    // Compares canonical paths, so relative parts or symbolic links in either path do not make the
    // same file look different.
    EXPECT_EQ(QFileInfo(catcher.Opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(QStringLiteral(RAVO_MANUAL_PDF)).canonicalFilePath());
}

#include "manual_test.moc"
