// Every image index the program uses has artwork; an unknown index is a null icon.

#include "views/images/image_lists.h"
#include "tables/book_tables.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

// Whether the icon draws something at the side and pixel ratio.
bool HasInk(const QIcon& icon, int side, qreal ratio = 1.0) {
    const QImage image = icon.pixmap(QSize(side, side), ratio).toImage();
    if (image.width() != qRound(side * ratio)) return false;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return painted > image.width();  // more than a stray line
}

// The icons of the table windows, from the tables themselves.
std::set<int> TableIconIndexes() {
    std::set<int> indexes;
    for (int kind = 0; kind < 64; ++kind) {
        if (const std::unique_ptr<TTrdTable> table = NewPlainTable(kind)) indexes.insert(table->GetIconIndex());
    }
    indexes.insert(TOrderbookTable().GetIconIndex());
    indexes.erase(-1);  // a table without an icon
    return indexes;
}

TEST(ImageLists, EveryIndexInUseHasArtwork) {
    const std::set<int> tables = TableIconIndexes();
    ASSERT_GE(tables.size(), 20u);  // the walk found the tables
    std::set<int> main = tables;
    // Order statuses.
    for (const QChar status : {u'O', u'M', u'C', u'F', u'R', u'W', u'T', u'U'}) {
        main.insert(TTrdTable::StatusImageIndex(status));
    }
    // Signals: messages, received negotiated deals, received reports, unsettled trades.
    main.insert({156, 144, 155, 153});
    // The commands of the menus and toolbars.
    for (int command = 20; command <= 60; ++command) main.insert(command);
    for (const int index : main) {
        EXPECT_TRUE(HasInk(ListImage(TImageListKind::Images16, index), 16)) << index;
        EXPECT_TRUE(HasInk(ListImage(TImageListKind::Images24, index), 24)) << index;
    }
    for (int sheet = 0; sheet < 12; ++sheet) EXPECT_TRUE(HasInk(ListImage(TImageListKind::PageImages, sheet), 16));
    for (int kind = 0; kind <= 4; ++kind) {
        EXPECT_TRUE(HasInk(ListImage(TImageListKind::ImagesMessageType, kind), 32)) << kind;
    }
}

TEST(ImageLists, SharpAtHighDpi) {
    const QIcon icon = ListImage(TImageListKind::Images16, 142);
    EXPECT_TRUE(HasInk(icon, 16, 1.5));
    EXPECT_TRUE(HasInk(icon, 16, 2.0));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
}

// A toolbar asks for 16, 24 or 32 pixels at 96 or 144 DPI: each is drawn at that size (not the
// small picture left small or stretched), and a disabled command's picture is grey.
TEST(ImageLists, DrawnAtTheSizeAskedAndGreyWhenDisabled) {
    const QIcon icon = ListImage(TImageListKind::Images16, 27);
    for (const int side : {16, 24, 32}) {
        for (const qreal ratio : {1.0, 1.5}) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
            EXPECT_EQ(pixmap.size(), QSize(qRound(side * ratio), qRound(side * ratio))) << side << " " << ratio;
            EXPECT_TRUE(HasInk(icon, side, ratio)) << side << " " << ratio;
        }
    }
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grey =
        icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grey.size(), normal.size());
    int coloured = 0, inked = 0;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb p = grey.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            ++inked;
            coloured += std::abs(qRed(p) - qGreen(p)) > 8 || std::abs(qGreen(p) - qBlue(p)) > 8 ? 1 : 0;
            EXPECT_LT(qAlpha(p), 200);
        }
    }
    EXPECT_GT(inked, 16);
    EXPECT_EQ(coloured, 0) << "the red of the withdrawal stays in the enabled picture only";
}

TEST(ImageLists, MissingIndexesGiveNullIcons) {
    struct Case {
        TImageListKind list;
        int index;
    };
    for (const Case& c :
         {Case{TImageListKind::Images16, -1}, Case{TImageListKind::Images16, 0}, Case{TImageListKind::Images16, 100000},
          Case{TImageListKind::PageImages, 12}, Case{TImageListKind::ImagesMessageType, 5},
          Case{TImageListKind::ImagesMessageType, -7}, Case{TImageListKind(42), 2}}) {
        EXPECT_TRUE(ListImage(c.list, c.index).isNull()) << c.index;
        EXPECT_TRUE(ListImage(c.list, c.index).isNull()) << c.index;  // and again from the cache
    }
}

}  // namespace
