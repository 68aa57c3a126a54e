#pragma once

// Owner of the table list: the initial load of the cache at log-on, the user
// tables closed at disconnect.

#include "core/dobject.h"
#include "data/table_list.h"

#include <QString>

class TTradeData : public TDObject {
public:
    TTradeData();
    ~TTradeData() override;
    bool ActionExecute(TDAction* action) override;

    // The initial load; the list then holds the periodic common tables, SECURITIES and the user tables.
    bool Init();
    // Progress of the load for the main window (first subscriber only).
    bool DoOnInitialization(const QString& text, int32_t progress);

    TTableList& TableList() { return list_; }

    struct TCommonTable {
        const char* Name;
        const char* Params;
        bool Periodic;
        bool MemberOnly;
    };
    static const std::vector<TCommonTable>& CommonTables();

private:
    TTableList list_;
};

extern TTradeData* TradeData;
