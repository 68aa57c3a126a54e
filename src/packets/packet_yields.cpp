/*
 * Turns each packet record into a yield item by stepping the record set through every record. The
 * set is left on the last record.
 */
#include "packets/packet_yields.h"

#include "memtable/memory_table.h"
#include "packets/packet.h"
#include "tables/param_set.h"

#include <cmath>

TYieldList PacketYieldItems(const TPacket& packet) {
    TYieldList items;
    TBaseParamSet& records = packet.Records();
    const TMemField* price = records.FindField(QStringLiteral("PRICE"));
    for (int row = 0; row < packet.RecordCount(); ++row) {
        records.SetRecNo(row + 1);
        TYieldItem item;
        item.Idx = row;
        item.Security = records.Text(QStringLiteral("SECCODE"));
        item.Board = records.Text(QStringLiteral("SECBOARD"));
        const QString side = records.Text(QStringLiteral("BUYSELL"));
        // An empty side becomes a space; otherwise only its first character is kept.
        item.BuySell = side.isEmpty() ? QLatin1Char(' ') : side.at(0);
        // 1250.6 becomes 1251; a missing PRICE field or a null price gives 0.
        item.Price = price && !price->IsNull() ? std::llround(price->AsVariant().toDouble()) : 0;
        // Kind 1 takes "T0" instead of the record's SETTLECODE.
        item.SettleCode = packet.Kind() == 1 ? QStringLiteral("T0") : records.Text(QStringLiteral("SETTLECODE"));
        items.push_back(item);
    }
    return items;
}
