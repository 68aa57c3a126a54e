// Turns the user manual's Markdown text into the PDF the terminal's Help opens: one chapter (a
// first-level heading) per page, the pictures beside the text scaled to the page width.
//   ravo-make-manual IN.md OUT.pdf
// Pictures are named relative to IN.md; a missing one fails the build rather than leaving a hole.

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <cstdio>

namespace {

int Fail(const QString& text) {
    std::fprintf(stderr, "make-manual: %s\n", qPrintable(text));
    return 1;
}

// Every picture loaded from beside the text and fitted to the text width. False names the first
// that could not be read.
bool LoadPictures(QTextDocument& doc, const QString& folder, qreal width, QString& missing) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            QImage image(QFileInfo(name).isAbsolute() ? name : folder + QLatin1Char('/') + name);
            if (image.isNull()) {
                missing = name;
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            const qreal shown = std::min<qreal>(width, image.width());
            format.setWidth(shown);
            format.setHeight(image.height() * shown / image.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return true;
}

// Each chapter after the first starts a page.
void BreakChapters(QTextDocument& doc) {
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1) continue;
        if (first) {
            first = false;
            continue;
        }
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Fonts without a display: the build runs where there is none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.md OUT.pdf\n", argv[0]);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QFile source(in);
    if (!source.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("can not read \"%1\"").arg(in));
    const QString text = QString::fromUtf8(source.readAll());

    QSaveFile target(out);
    if (!target.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("can not write \"%1\"").arg(out));
    {
        QPdfWriter pdf(&target);
        pdf.setTitle(QStringLiteral("RAVO Quillet"));
        pdf.setCreator(QStringLiteral("RAVO Quillet"));
        pdf.setResolution(96);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                      QPageLayout::Millimeter));

        QTextDocument doc;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        doc.setDefaultFont(font);
        doc.setMarkdown(text);
        const QRectF page = pdf.pageLayout().paintRectPixels(pdf.resolution());
        doc.setPageSize(page.size());
        QString missing;
        if (!LoadPictures(doc, QFileInfo(in).absolutePath(), doc.textWidth() - 2 * doc.documentMargin(), missing))
            return Fail(QStringLiteral("the picture \"%1\" of \"%2\" can not be read").arg(missing, in));
        BreakChapters(doc);
        doc.print(&pdf);
    }
    if (!target.commit()) return Fail(QStringLiteral("can not write \"%1\"").arg(out));
    return 0;
}
