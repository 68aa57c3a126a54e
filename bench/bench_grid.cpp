// The grid of a table window over 100,000 orders: painting one screen of rows, scrolling a page,
// and the repaint after a version move that brings 10 new rows. Rendered offscreen into an image;
// logs on headless to the simulator in its own process, as tables_bench does.
//   build/bin/bench_grid [--orders N] [--rounds N] [--in-process] [--results FILE] [--shot FILE.png]

#include "app/builder.h"
#include "bench_cache.h"
#include "bench_gui_application.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "meta/sql_names.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Goals in milliseconds. `Report` compares each against a median; only `kScreenMaxGoalMs` is
// compared against a maximum.
constexpr double kScreenGoalMs = 4, kScreenMaxGoalMs = 8, kScrollGoalMs = 16, kVersionMoveGoalMs = 16;

// Copies `count` of the orders with new numbers and versions, and stamps the table's version as
// the writer does after a batch.
bool AddOrders(int count) {
    // Works inside the reader's `Run`. It reads the highest order number, the highest version and
    // the lowest order number, then copies the lowest-numbered row `count` times. Example: max
    // ORDERNO 100000 and max VER 250 with count 10 give orders 100001..100010 with versions
    // 251..260, and the table is stamped 260. Returns false when ORDERS is not in the snapshot.
    TCacheTableItem* item = CacheSnapshot->Tables().FindTable("ORDERS", "");
    if (!item) return false;
    const QString table = item->Alias();
    qint64 version = 0;
    bool ok = false;
    CacheData->Reader()->Run([&] {
        TQueryItem* q = CacheData->Reader()->Queries().Add();
        TCacheConnection& db = q->Transaction();
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        db.StartTransaction();
        ds->SetSQL(QStringLiteral("SELECT MAX(ORDERNO), MAX(VER), MIN(ORDERNO) FROM %1").arg(table));
        ds->Open();
        ds->Next();
        qint64 next = ds->Value(0).toLongLong() + 1;
        version = ds->Value(1).toLongLong();
        const qint64 source = ds->Value(2).toLongLong();
        ds->Close();
        // One row is read only to learn the table's column names in order.
        ds->SetSQL(QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table));
        ds->Open();
        QStringList columns, values;
        // Every column is copied from the source row under its written name, except ORDERNO and
        // VER, which take `:K` and `:V`. Columns ORDERNO, VER, PRICE give values ":K,:V," followed
        // by PRICE's written name.
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const QString c = ds->FieldName(i);
            columns << WrittenName(c);
            values << (c == "ORDERNO" ? QStringLiteral(":K") : c == "VER" ? QStringLiteral(":V") : columns.last());
        }
        ds->Close();
        CacheData->Reader()->DataSets().Remove(ds);
        // `INSERT ... SELECT` from the same table, filtered on `:SRC`, so each `Execute` copies
        // one row.
        q->SetSQL(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE ORDERNO = :SRC")
                      .arg(table, columns.join(','), values.join(',')));
        for (int i = 0; i < count; ++i) {
            q->SetParam("K", next++);
            q->SetParam("V", ++version);
            q->SetParam("SRC", source);
            q->Execute();
        }
        // All copies are committed in one transaction, as one batch.
        db.Commit();
        CacheData->Reader()->Queries().Remove(q);
        ok = true;
    });
    // Stamped after the reader's run returns and only when it finished, so the window's version
    // check sees the new rows.
    if (ok) item->SetVersion(static_cast<int>(version));
    return ok;
}

struct TFigures {
    double median = 0, max = 0;
};

// Sorts a copy. With an even count the median is the upper middle value: 40 times give index 20.
// An empty list gives zeros.
TFigures Summary(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? TFigures{} : TFigures{ms[ms.size() / 2], ms.back()};
}

// One paint of the whole grid as the screen gets it.
double Paint(TRavoGridView& grid, QImage& image) {
    QElapsedTimer clock;
    clock.start();
    QPainter painter(&image);
    grid.render(&painter);
    painter.end();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Only the median decides "met" here; the maximum is printed for information.
void Report(const char* what, const TFigures& f, double goal) {
    std::printf("  %-58s median %6.2f ms, max %6.2f ms (goal %.0f ms) %s\n", what, f.median, f.max, goal,
                f.median < goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    TBenchGuiApplication app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    const int orders = args.Int("--orders", 100000);
    // At least 3 rounds, so a median and maximum always come from several samples.
    const int rounds = std::max(args.Int("--rounds", 40), 3);
    QTemporaryDir home;
    UseTemporaryHome(home.path());
    ravo::sim::MarketFill fill;
    fill.orders = orders;
    auto server = StartBenchServer(args.OwnProcess(), fill);
    if (!server) return 1;
    // The log-on time is not used; only a negative value, which means failure, matters.
    if (BenchLogOn(server->Port(), "English") < 0) return 1;
    RunEventLoopFor(3000);
    // Waits until the cache holds at least as many ORDERS rows as the server was filled with,
    // giving up with exit 1 otherwise.
    if (!RunEventLoopUntil([&] { return CountRows("ORDERS") >= orders; }, 300000, 500)) {
        std::fprintf(stderr, "bench_grid: the cache did not get the server's %d orders\n", orders);
        return 1;
    }

    std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    if (!table || !RunEventLoopUntil([&] { return table->RowsComplete() && !table->Reading(); }, 120000)) {
        std::fprintf(stderr, "bench_grid: the ORDERS window was not read\n");
        return 1;
    }
    // A full-HD window's grid: about 50 rows of the ORDERS window's columns.
    TRavoGridView grid(nullptr);
    grid.resize(1900, 1000);
    table->OnRefreshed = [&grid] { grid.UpdateFromTable(); };
    grid.BindTable(table.get());
    grid.show();
    RunEventLoopFor(200);
    const int rows = grid.GridModel()->rowCount();
    // Rows per page are the viewport height over the first row's height, with the divisor kept at
    // least 1. A 960-pixel viewport with 19-pixel rows gives 50.
    const int perPage = grid.viewport()->height() / std::max(grid.rowHeight(0), 1);
    int columns = 0;
    // Counts columns that are not hidden and whose left edge starts inside the viewport width,
    // including one that is only partly shown.
    for (int c = 0; c < grid.ColumnCount(); ++c)
        if (!grid.isColumnHidden(c) && grid.columnViewportPosition(c) < grid.viewport()->width()) ++columns;
    std::printf("bench_grid: simulator %s; ORDERS window of %d rows, %d x %d grid, %d rows x %d columns visible\n",
                server->Where(), rows, grid.width(), grid.height(), perPage, columns);

    // The image is sized in device pixels. Setting its ratio lets the painter work in the grid's
    // logical coordinates.
    QImage image(grid.size() * grid.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(grid.devicePixelRatio());
    // An untimed first paint. Any `--shot` image is saved from this paint.
    Paint(grid, image);  // glyph caches warm
    if (const QString shot = args.Value("--shot"); !shot.isEmpty()) image.save(shot);

    std::vector<double> screen;
    for (int i = 0; i < rounds; ++i) screen.push_back(Paint(grid, image));
    // The part of a screen that is the table's: each visible cell's text, fill, icon and weight.
    std::vector<double> asking;
    // Asks for one row past the page to cover a partly shown row, clamped at the row count.
    // Characters are summed so that a blank screen is reported.
    const int top = grid.rowAt(0);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        int chars = 0;
        for (int r = top; r < std::min(top + perPage + 1, rows); ++r)
            for (int c = 0; c < grid.ColumnCount(); ++c)
                if (!grid.isColumnHidden(c) && grid.columnViewportPosition(c) < grid.viewport()->width())
                    chars += static_cast<int>(grid.GridModel()->Cell(r, c, false, false).Text.size());
        asking.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (chars == 0) std::fprintf(stderr, "bench_grid: the screen shows no text\n");
    }

    // A page down (what Page Down or a click in the bar does), painted.
    std::vector<double> scroll;
    QScrollBar* bar = grid.verticalScrollBar();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Each round adds a page step. The scroll bar clamps at its maximum, so rounds after the
        // bottom is reached time a paint without a move.
        bar->setValue(bar->value() + bar->pageStep());
        Paint(grid, image);
        scroll.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }

    // A version move with 10 new rows: from the rows swapped in to the screen painted again.
    bar->setValue(rows / 2);
    std::vector<double> moves, updates;
    // At most 10 moves of 10 rows each, so up to 100 new orders.
    for (int i = 0; i < std::min(rounds, 10); ++i) {
        if (!AddOrders(10)) return 1;
        const int before = table->GetRecordCount();
        double updateMs = 0;
        QElapsedTimer clock;
        table->OnRefreshed = [&] {
            clock.start();
            grid.UpdateFromTable();
            updateMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
        // Picks up the version stamped by `AddOrders`. A read still running is waited for before
        // the paint.
        table->CheckCacheVersion();
        if (table->Reading()) table->WaitForRead();
        Paint(grid, image);
        const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // A wrong row count is reported, but the timing is still kept.
        if (table->GetRecordCount() != before + 10)
            std::fprintf(stderr, "bench_grid: the version move brought %d rows, not 10\n",
                         table->GetRecordCount() - before);
        moves.push_back(total);
        updates.push_back(updateMs);
    }
    table->OnRefreshed = nullptr;

    const TFigures s = Summary(screen), p = Summary(scroll), m = Summary(moves), u = Summary(updates);
    const TFigures a = Summary(asking);
    Report("paint one screen of rows", s, kScreenGoalMs);
    std::printf("    of which asking the table for the cells: median %.2f ms, max %.2f ms\n", a.median, a.max);
    Report("page scroll and paint", p, kScrollGoalMs);
    Report("version move adding 10 rows: update and repaint", m, kVersionMoveGoalMs);
    std::printf("    of which the grid's update (count, focus, selection): median %.2f ms, max %.2f ms\n", u.median,
                u.max);
    std::fflush(stdout);
    std::printf("  one screen's longest paint %.2f ms (goal %.0f ms) %s\n", s.max, kScreenMaxGoalMs,
                s.max < kScreenMaxGoalMs ? "met" : "MISSED");
    // Only these four figures go to the results file; the asking and update times are printed
    // only.
    results.Add("grid_screen_ms", s.median);
    results.Add("grid_screen_max_ms", s.max);
    results.Add("grid_scroll_ms", p.median);
    results.Add("grid_version_move_ms", m.median);

    // The grid is unbound before the table is destroyed; then the terminal logs out and frees its
    // services.
    grid.BindTable(nullptr);
    table.reset();
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    // Exit 2 when any median goal or the screen's longest paint is missed. `bench_goals` treats
    // that as a completed run.
    const bool met = s.median < kScreenGoalMs && s.max < kScreenMaxGoalMs && p.median < kScrollGoalMs &&
                     m.median < kVersionMoveGoalMs;
    return met ? 0 : 2;
}
