/*
 * Polls the cache every 250 ms once work has started and writes into the main model's status line
 * which tables still wait for their first download and what share has arrived. The watch deletes
 * itself when nothing is pending, when the model leaves the working state or when the alert
 * monitor has fired.
 */
#include "shell/first_loads.h"

#include "cache/cache_snapshot.h"
#include "core/format.h"
#include "core/translator.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "meta/metadata_classes.h"
#include "net/alert_monitor.h"
#include "shell/main_model.h"

#include <QTimer>

namespace {

QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TFirstLoadsWatch::TFirstLoadsWatch(TMainModel& model, QObject* parent)
    : QObject(parent), model_(model), timer_(new QTimer(this)) {
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &TFirstLoadsWatch::Check);
    timer_->start();
    // The first check runs at once, so the status is right before the first timer tick.
    Check();
}

QStringList TFirstLoadsWatch::Pending() {
    QStringList pending;
    // Without trade data or a cache snapshot nothing counts as pending, and Check then reports
    // "Connected".
    if (!TradeData || !CacheSnapshot) return pending;
    for (const TTableItemPtr& item : TradeData->TableList().Items()) {
        // A table is in once its first download is stamped: every row of it is written by then.
        const TCacheTableItem* cached = CacheSnapshot->Tables().FindTable(item->Name, item->Params);
        // Tables the cache does not know are skipped, as are tables with a version stamped. Only a
        // cached table at version 0 counts as pending.
        if (!cached || cached->Version() != 0) continue;
        const TMDTableItem* meta = MetaData ? MetaData->FindTable(item->Name) : nullptr;
        const QString caption = meta && !meta->caption.isEmpty() ? meta->caption : item->Name;
        // Each caption appears once, even for a table listed with several parameter sets.
        if (!pending.contains(caption)) pending << caption;
    }
    return pending;
}

void TFirstLoadsWatch::Check() {
    if (model_.State() != TMainModel::msWorking || (AlertMonitor && AlertMonitor->Fired())) {
        // Work ended, or the connection is lost: the model's own states and the alert say the rest.
        timer_->stop();
        deleteLater();
        return;
    }
    const QStringList pending = Pending();
    TMainStatus& status = model_.Status();
    // BeginUpdate and EndUpdate bracket the text and the progress as one change.
    status.BeginUpdate();
    if (pending.isEmpty()) {
        status.SetText(Const("Connected", "Connected"));
        status.SetProgress(-1);
        timer_->stop();
        deleteLater();
    } else {
        // total_ keeps the largest count seen, so the share never drops: 4 pending at first and 1
        // later give (4 - 1) * 100 / 4 = 75. pending is non-empty here, so total_ is never zero.
        total_ = std::max(total_, static_cast<int>(pending.size()));
        status.SetText(Format(Const("LoadingTables", "Loading %s..."), {pending.join(QStringLiteral(", "))}));
        status.SetProgress((total_ - static_cast<int>(pending.size())) * 100 / total_);
    }
    status.EndUpdate();
}

// The watch is a child of the owner and deletes itself when done, so nothing needs to keep the
// pointer.
void WatchFirstLoads(TMainModel& model, QObject* owner) { new TFirstLoadsWatch(model, owner); }
