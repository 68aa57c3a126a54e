#include "packets/packet_line_check.h"

#include "data/classifier.h"
#include "net/user.h"
#include "packets/packet_run_texts.h"
#include "tables/param_set.h"
#include "trading/transactions.h"

#include <array>
#include <cstdint>

namespace {

// The order methods a board needs for each kind of packet (any of them), as the kinds' dialogs
// offer their boards: orders 0 or 1, negotiated deals 2, quotes 16, repo quotes 10, withdrawals 3.
constexpr std::array<uint32_t, 5> kKindMethods = {0x3u, 1u << 2, 1u << 16, 1u << 10, 1u << 3};

bool Selected(const QString& board) {
    if (!User) return false;
    for (const QString& selected : User->SelectedBoards())
        if (selected.trimmed().compare(board, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString PacketLineRefusal(int kind, const TBaseParamSet& line) {
    const QString tranName = line.TranName();
    if (!TTransactions::TransactionAllowed(tranName)) return PacketRunTexts::NotAllowed(tranName);
    const QString code = line.Text(QStringLiteral("SECBOARD"));
    const TBoard* board = Classifier ? Classifier->Boards().Find(code) : nullptr;
    if (!board) return PacketRunTexts::UnknownBoard(code);
    const uint32_t methods = kind >= 1 && kind <= static_cast<int>(kKindMethods.size()) ? kKindMethods[kind - 1] : 0;
    if ((board->OrderMethods() & methods) == 0) return PacketRunTexts::BoardRefuses(code, tranName);
    if (kind == 1) {
        // The order dialog offers a market order on a board of method 0, a limit order on one of 1.
        const QString type = line.Text(QStringLiteral("MKTLIMIT"));
        if (type == QLatin1String("M") && !board->HasOrderMethod(0)) return PacketRunTexts::NoMarketOrders(code);
        if (type == QLatin1String("L") && !board->HasOrderMethod(1)) return PacketRunTexts::NoLimitOrders(code);
    }
    if (kind >= 1 && kind <= 4) {
        // The buy and sell tabs of the dialogs: methods 14 and 15.
        const QString side = line.Text(QStringLiteral("BUYSELL"));
        if (side == QLatin1String("B") && !board->HasOrderMethod(14)) return PacketRunTexts::NoBuying(code);
        if (side == QLatin1String("S") && !board->HasOrderMethod(15)) return PacketRunTexts::NoSelling(code);
    }
    if (!Selected(code)) return PacketRunTexts::NotSelected(code);
    return QString();
}
