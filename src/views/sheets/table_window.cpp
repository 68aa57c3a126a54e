/*
 * Holds the windows of a sheet as owned objects and opens each one over a table that the tables
 * broker makes for its kind. Open builds the parameter set, copies the given values into it, makes
 * the table and the window, and tells OnAdded. AddForUpdate holds OnAdded back and leaves the
 * table inside an update until FinishUpdate ends it and tells OnAdded then. Release and Adopt move
 * a window between sheets without either hook, while Remove tells OnRemoving and destroys it. The
 * free functions build a window caption and copy or compare parameter values by field name.
 */
#include "views/sheets/table_window.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <algorithm>
#include <stdexcept>

TTableWindow::TTableWindow(QString id, QString code, std::unique_ptr<TTrdTable> table)
    : id_(std::move(id)), code_(std::move(code)), table_(std::move(table)) {}

TTableWindow::~TTableWindow() = default;

// A window is never both maximised and minimised: setting one clears the other, while clearing one
// leaves the other as it was.
void TTableWindow::SetMaximized(bool value) {
    maximized_ = value;
    if (value) minimized_ = false;
}

void TTableWindow::SetMinimized(bool value) {
    minimized_ = value;
    if (value) maximized_ = false;
}

QString TTableWindow::Order() const { return table_ ? table_->SortText() : QString(); }

TTableWindows::TTableWindows() = default;

TTableWindows::~TTableWindows() { Clear(); }

TTableWindow* TTableWindows::Open(const QString& context, const QString& id, const QString& code,
                                  const TBaseParamSet* params, const QRect& bounds, bool leftAlign, bool selected,
                                  bool keepUpdating) {
    TTableWindow* added = nullptr;
    // Any exception from the broker or the table is handled by Guarded under the given context,
    // and the result then stays null.
    Guarded(context, [&] {
        if (!TrdTablesBroker) throw std::runtime_error("no tables before the start of work");
        std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet(code);
        if (set && params) CopyParamValues(*params, *set);
        std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable(code, std::move(set));
        if (!table) return;
        if (keepUpdating) table->BeginUpdate();
        // An empty id gets a fresh guid; the code is stored trimmed and upper-cased, so " abc"
        // becomes "ABC".
        auto window = std::make_unique<TTableWindow>(id.isEmpty() ? TBaseParamSet::NewGuid() : id,
                                                     code.trimmed().toUpper(), std::move(table));
        window->SetBounds(bounds);
        window->LeftAlign = leftAlign;
        added = window.get();
        items_.push_back(std::move(window));
        if (selected) active_ = added;
        if (OnAdded) OnAdded(*added);
    });
    return added;
}

TTableWindow* TTableWindows::Add(const QString& id, const QString& code, const TBaseParamSet* params,
                                 const QRect& bounds, bool leftAlign, bool selected) {
    return Open(QStringLiteral("TableWindows.Add error"), id, code, params, bounds, leftAlign, selected, false);
}

TTableWindow* TTableWindows::AddForUpdate(const QString& id, const QString& code, const TBaseParamSet* params,
                                          const QRect& bounds, bool leftAlign, bool selected, bool headerVisible,
                                          bool captionVisible) {
    // The pager window is made when the update ends; the visibility must be known before.
    auto keep = std::move(OnAdded);
    // OnAdded is taken out and put back afterwards, so Open cannot tell the sheet while the table
    // is still inside its update.
    OnAdded = nullptr;
    TTableWindow* window =
        Open(QStringLiteral("TableWindows.AddForUpdate error"), id, code, params, bounds, leftAlign, selected, true);
    OnAdded = std::move(keep);
    if (window) {
        window->HeaderVisible = headerVisible;
        window->CaptionVisible = captionVisible;
    }
    return window;
}

void TTableWindows::FinishUpdate(TTableWindow* window) {
    // A window that has already left this list gets neither EndUpdate nor OnAdded.
    if (!window || IndexOf(window) < 0) return;
    if (window->Table()) window->Table()->EndUpdate();
    if (OnAdded) OnAdded(*window);
}

TTableWindow* TTableWindows::Copy(const TTableWindow& source) {
    const TBaseParamSet* params = source.Table() ? source.Table()->Params() : nullptr;
    return Open(QStringLiteral("TableWindows.Copy error"), QString(), source.Code(), params, QRect(), source.LeftAlign,
                true, false);
}

// Neither OnAdded is told nor the active window changed.
TTableWindow* TTableWindows::Adopt(std::unique_ptr<TTableWindow> window) {
    TTableWindow* w = window.get();
    items_.push_back(std::move(window));
    return w;
}

// Only the list entry goes: OnRemoving is not told, and the active window is cleared when it was
// this one.
std::unique_ptr<TTableWindow> TTableWindows::Release(TTableWindow* window) {
    auto it = std::find_if(items_.begin(), items_.end(), [window](const auto& w) { return w.get() == window; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<TTableWindow> taken = std::move(*it);
    items_.erase(it);
    if (active_ == window) active_ = nullptr;
    return taken;
}

void TTableWindows::Remove(TTableWindow* window) {
    if (IndexOf(window) < 0) return;
    if (OnRemoving) OnRemoving(*window);
    // The owner that Release returns is dropped at once, which destroys the window.
    Release(window);
}

void TTableWindows::Clear() {
    while (!items_.empty()) Remove(items_.back().get());
    active_ = nullptr;
}

TTableWindow* TTableWindows::FindById(const QString& id) const {
    for (const auto& w : items_)
        if (w->Id().compare(id, Qt::CaseInsensitive) == 0) return w.get();
    return nullptr;
}

int TTableWindows::IndexOf(const TTableWindow* window) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == window) return static_cast<int>(i);
    return -1;
}

QString WindowCaption(const TTrdTable& table) {
    if (!table.Loading()) return table.GetCaption();
    // A count read so far would pass for the table's: none is shown until the rows are in.
    return Format(
        GetText(QStringLiteral("TrdTable"), QStringLiteral("LoadingCaption"), QStringLiteral("%s (loading...)")),
        {table.GetShortCaption()});
}

void CopyParamValues(const TBaseParamSet& source, TBaseParamSet& target) {
    // When either set holds no record, nothing is copied. Fields are matched by name, names the
    // target lacks are skipped, and a null source value is written as an empty QVariant.
    if (source.RecordCount() == 0 || target.RecordCount() == 0) return;
    const TMemFields* fields = source.Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const TMemField* from = fields->Field(i);
        TMemField* to = target.FindField(from->Name());
        if (to) to->SetAsVariant(from->IsNull() ? QVariant() : from->AsVariant());
    }
}

bool SameParamValues(const TBaseParamSet& a, const TBaseParamSet& b) {
    // Two empty sets are equal, and an empty set never equals a filled one. Only the fields of a
    // that b also has are compared, so a field that only b has never makes them differ.
    if (a.RecordCount() == 0 || b.RecordCount() == 0) return a.RecordCount() == b.RecordCount();
    const TMemFields* fields = a.Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const TMemField* x = fields->Field(i);
        const TMemField* y = b.FindField(x->Name());
        if (!y) continue;
        if (x->IsNull() != y->IsNull() || x->AsVariant() != y->AsVariant()) return false;
    }
    return true;
}
