#include "views/images/image_lists.h"

#include <QHash>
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
    {2, "status-active"},        // order active
    {3, "status-matched"},       // order partly matched
    {4, "status-ended"},         // order cancelled, filled, refused or withdrawn
    {5, "status-waiting"},       // order waiting for its time
    {15, "journal"},             // transaction log; order of unknown status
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

// Pixmaps for the usual screen scales, so the icon stays sharp at 144 DPI and above.
QIcon RenderIcon(const QString& path, int side) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return QIcon();
    QIcon icon;
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        const int pixels = qRound(side * ratio);
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ListImage(TImageListKind list, int index) {
    static QHash<quint64, QIcon> cache;
    const quint64 key = (quint64(list) << 32) | quint32(index);
    const auto cached = cache.constFind(key);
    if (cached != cache.cend()) return *cached;
    const char* file = FileOf(list, index);
    QIcon icon;
    if (file) icon = RenderIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(file)), ListImageSize(list));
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
