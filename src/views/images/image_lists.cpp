#include "views/images/image_lists.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <iterator>

namespace {

struct TImageEntry {
    int Index;
    const char* File;  // under the resource prefix "/images"
};

// The one table of the artwork behind every image index. The main list also gives the large
// toolbar icons, drawn at 24 pixels.
constexpr TImageEntry MainImages[] = {
    {2, "status-active"},   // order active
    {3, "status-matched"},  // order partly matched
    {4, "status-ended"},    // order cancelled, filled, refused or withdrawn
    {5, "status-waiting"},  // order waiting for its time
    {15, "journal"},        // transaction log; order of unknown status
    // The commands of the menus and toolbars.
    {20, "log-on"},
    {21, "log-off"},
    {22, "order-new"},
    {23, "order-buy"},
    {24, "order-sell"},
    {25, "edit"},
    {26, "copy-order"},
    {27, "withdraw"},
    {28, "withdraw-condition"},
    {29, "message-send"},
    {30, "quote-new"},
    {31, "negdeal-new"},
    {32, "accept"},
    {33, "reject"},
    {34, "report-new"},
    {35, "full-screen"},
    {36, "window-minimize"},
    {37, "window-restore"},
    {38, "window-close"},
    {39, "find"},
    {40, "filter"},
    {41, "filter-clear"},
    {42, "copy"},
    {43, "export"},
    {44, "refresh"},
    {45, "options"},
    {46, "sheets-setup"},
    {47, "sheet-new"},
    {48, "sheet-back"},
    {49, "window-tile"},
    {50, "window-cascade"},
    {51, "window-new"},
    {52, "help"},
    {53, "about"},
    {54, "password"},
    {55, "packet"},
    {56, "exchange-reports"},
    {57, "calculator"},
    {58, "check-mark"},
    {59, "go-to-window"},
    {60, "large-icons"},
    {132, "boards"},             // boards
    {133, "sec-descriptions"},   // descriptions of securities
    {134, "securities"},         // securities
    {136, "trade-time"},         // trading time
    {137, "firms"},              // firms, users
    {138, "indexes"},            // indexes
    {139, "all-trades"},         // all trades
    {141, "order-book"},         // books
    {142, "orders"},             // orders
    {143, "negdeals-sent"},      // sent negotiated deals
    {144, "negdeals-received"},  // received negotiated deals
    {148, "quotes"},             // quotes
    {149, "trades"},             // own trades
    {152, "transfers"},          // asset withdrawals
    {153, "unsettled"},          // unsettled trades
    {154, "reports-sent"},       // sent reports
    {155, "reports-received"},   // received reports
    {156, "messages"},           // messages
    {158, "client-codes"},       // client codes
    {160, "positions-money"},    // positions by money
    {162, "positions-secs"},     // positions by securities
    {163, "account-balance"},    // balances of trade accounts
    {164, "trade-accounts"},     // trade accounts
    {207, "bridge-clients"},     // bridge clients
};

// The images a user picks for a sheet.
constexpr TImageEntry SheetImages[] = {
    {0, "sheet-star"},  {1, "sheet-flag"},      {2, "sheet-bookmark"}, {3, "sheet-bolt"},
    {4, "sheet-globe"}, {5, "sheet-home"},      {6, "sheet-eye"},      {7, "sheet-target"},
    {8, "sheet-bell"},  {9, "sheet-briefcase"}, {10, "indexes"},       {11, "boards"},
};

// One per message kind: error, information, confirmation, question with cancel, warning.
constexpr TImageEntry MessageImages[] = {
    {0, "msg-error"}, {1, "msg-information"}, {2, "msg-question"}, {3, "msg-question"}, {4, "msg-warning"},
};

template <size_t N>
const char* FileOf(const TImageEntry (&table)[N], int index) {
    const auto* found =
        std::find_if(std::begin(table), std::end(table), [index](const TImageEntry& e) { return e.Index == index; });
    return found == std::end(table) ? nullptr : found->File;
}

const char* FileOf(TImageListKind list, int index) {
    switch (list) {
    case TImageListKind::Images16:
    case TImageListKind::Images24: return FileOf(MainImages, index);
    case TImageListKind::PageImages: return FileOf(SheetImages, index);
    case TImageListKind::ImagesMessageType: return FileOf(MessageImages, index);
    }
    return nullptr;
}

// Draws the artwork at the size and scale it is asked for, so a picture is as sharp in a 16
// pixel menu as on a 24 pixel toolbar, at 96 and at 144 DPI. Disabled pictures are drawn grey.
class TSvgIconEngine : public QIconEngine {
public:
    explicit TSvgIconEngine(const QString& path) : path_(path) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // The size is in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0) return QPixmap();
        const bool grey = mode == QIcon::Disabled;
        const quint64 key = (quint64(side) << 1) | (grey ? 1u : 0u);
        QImage image = cache_.value(key);
        if (image.isNull()) {
            image = Render(side, grey);
            cache_.insert(key, image);
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QIconEngine* clone() const override { return new TSvgIconEngine(path_); }
    QString key() const override { return QStringLiteral("TSvgIconEngine"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
    }

private:
    QImage Render(int side, bool grey) const {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(path_);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        if (grey) {
            for (int y = 0; y < side; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < side; ++x) {
                    const QRgb p = line[x];
                    const int a = qAlpha(p) * 2 / 5;
                    const int g = qGray(p) * 2 / 5;  // premultiplied, as the alpha
                    line[x] = qRgba(g, g, g, a);
                }
            }
        }
        return image;
    }

    QString path_;
    QHash<quint64, QImage> cache_;
};

QIcon RenderIcon(const QString& path) {
    if (!QSvgRenderer(path).isValid()) return QIcon();
    return QIcon(new TSvgIconEngine(path));
}

}  // namespace

QIcon ListImage(TImageListKind list, int index) {
    static QHash<quint64, QIcon> cache;
    const quint64 key = (quint64(list) << 32) | quint32(index);
    const auto cached = cache.constFind(key);
    if (cached != cache.cend()) return *cached;
    const char* file = FileOf(list, index);
    QIcon icon;
    if (file) icon = RenderIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(file)));
    cache.insert(key, icon);
    return icon;
}

int ListImageSize(TImageListKind list) {
    switch (list) {
    case TImageListKind::Images24: return 24;
    case TImageListKind::ImagesMessageType: return 32;
    default: return 16;
    }
}
