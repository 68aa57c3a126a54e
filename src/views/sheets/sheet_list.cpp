/*
 * Keeps the user's sheets in their order, each owning its own list of table windows, and tracks
 * the active sheet plus a history of earlier ones for Back. Add, Remove, Clear and Merge report
 * through OnAdded and OnRemoving, so a view can build or free each sheet's interface. SetActive
 * reports through OnActiveChanged. The list owns the sheets; active_ and history_ only point at
 * them, and Remove and Clear drop those pointers before a sheet is destroyed. Merge applies the
 * set-up dialog's drafts in three steps: removals, then updates or additions, then the new order.
 */
#include "views/sheets/sheet_list.h"

#include "tables/param_set.h"
#include "tables/trd_table.h"
#include "views/sheets/table_window.h"

#include <algorithm>

// An empty id is replaced by a fresh one from TBaseParamSet::NewGuid, so every sheet ends up with
// an id.
TSheetItem::TSheetItem(const QString& id)
    : id_(id.isEmpty() ? TBaseParamSet::NewGuid() : id), windows_(std::make_unique<TTableWindows>()) {}

TSheetItem::~TSheetItem() = default;

// OnChanged fires only on a real change, so setting the same value twice tells listeners once.
void TSheetItem::SetId(const QString& id) {
    if (id.isEmpty() || id == id_) return;
    id_ = id;
    if (OnChanged) OnChanged(*this);
}

void TSheetItem::SetCaption(const QString& caption) {
    if (caption.isEmpty() || caption == caption_) return;
    caption_ = caption;
    if (OnChanged) OnChanged(*this);
}

void TSheetItem::SetImageIndex(int index) {
    if (index < -1 || index == imageIndex_) return;
    imageIndex_ = index;
    if (OnChanged) OnChanged(*this);
}

TSheetList::TSheetList() = default;

TSheetList::~TSheetList() = default;

// Caption and image are set before OnAdded, so the listener already sees them. An empty caption is
// ignored by SetCaption and stays empty. Selecting comes after OnAdded, so any interface built for
// the sheet exists before it is activated.
TSheetItem* TSheetList::Add(const QString& id, const QString& caption, bool select, int imageIndex) {
    auto sheet = std::make_unique<TSheetItem>(id);
    sheet->SetCaption(caption);
    sheet->SetImageIndex(imageIndex);
    TSheetItem* s = sheet.get();
    items_.push_back(std::move(sheet));
    if (OnAdded) OnAdded(*s);
    if (select) SetActive(s);
    return s;
}

// OnRemoving runs while the sheet is still listed. Example: removing the active sheet at index 2
// of four activates the one now at index 1. Removing index 0 activates the new index 0. When the
// list empties, OnActiveChanged gets null.
void TSheetList::Remove(TSheetItem* sheet) {
    const int at = IndexOf(sheet);
    if (at < 0) return;
    if (OnRemoving) OnRemoving(*sheet);
    history_.erase(std::remove(history_.begin(), history_.end(), sheet), history_.end());
    const bool wasActive = active_ == sheet;
    if (wasActive) active_ = nullptr;
    std::unique_ptr<TSheetItem> gone = std::move(items_[static_cast<size_t>(at)]);
    items_.erase(items_.begin() + at);
    // The sheet is destroyed only after it is out of items_, history_ and active_, so nothing
    // points at it by then.
    gone.reset();
    if (wasActive && !items_.empty())
        SetActive(items_[static_cast<size_t>(std::max(0, at - 1))].get());
    else if (wasActive && OnActiveChanged)
        OnActiveChanged(nullptr);
}

// Sheets go from the back, with OnRemoving for each. OnActiveChanged is not told.
void TSheetList::Clear() {
    history_.clear();
    active_ = nullptr;
    while (!items_.empty()) {
        if (OnRemoving) OnRemoving(*items_.back());
        items_.pop_back();
    }
}

// Example: [A,B,C] with from 0, to 2 gives [B,C,A]. Out-of-range or equal indexes change nothing,
// and no listener is told.
void TSheetList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto sheet = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(sheet));
}

void TSheetList::Merge(const std::vector<TSheetDraft>& drafts) {
    // Walking backwards keeps the indexes still to visit valid as sheets are removed. Removing the
    // active sheet moves activation through Remove.
    for (int i = Count() - 1; i >= 0; --i) {
        const QString id = At(i)->Id();
        const bool kept = std::any_of(drafts.begin(), drafts.end(), [&](const TSheetDraft& d) { return d.Id == id; });
        if (!kept) Remove(At(i));
    }
    // Earlier drafts already fill places 0..i-1, so moving each sheet to i yields the drafts'
    // order. Example: [A,B] with drafts [B,C,A] gives [B,A], then [B,A,C], then [B,C,A].
    for (size_t i = 0; i < drafts.size(); ++i) {
        const TSheetDraft& d = drafts[i];
        TSheetItem* sheet = FindById(d.Id);
        if (sheet) {
            sheet->SetCaption(d.Caption);
            sheet->SetImageIndex(d.ImageIndex);
        } else {
            sheet = Add(d.Id, d.Caption, false, d.ImageIndex);
        }
        Move(IndexOf(sheet), std::min(static_cast<int>(i), Count() - 1));
    }
}

int TSheetList::IndexOf(const TSheetItem* sheet) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == sheet) return static_cast<int>(i);
    return -1;
}

TSheetItem* TSheetList::FindById(const QString& id) const {
    for (const auto& s : items_)
        if (s->Id().compare(id, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}

TSheetItem* TSheetList::FindByCaption(const QString& caption) const {
    for (const auto& s : items_)
        if (s->Caption().compare(caption, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}

// Null is allowed and clears the active sheet. A sheet from another list is ignored. The sheet
// left behind is pushed to history, unless Back is running.
void TSheetList::SetActive(TSheetItem* sheet) {
    if (sheet == active_ || (sheet && IndexOf(sheet) < 0)) return;
    if (active_ && !goingBack_) history_.push_back(active_);
    active_ = sheet;
    if (OnActiveChanged) OnActiveChanged(sheet);
}

// Example: visiting A, B, C leaves history [A,B]. Back shows B and leaves [A]. goingBack_ keeps C
// from being pushed.
bool TSheetList::Back() {
    while (!history_.empty() && history_.back() == active_) history_.pop_back();
    if (history_.empty()) return false;
    TSheetItem* previous = history_.back();
    history_.pop_back();
    goingBack_ = true;
    SetActive(previous);
    goingBack_ = false;
    return true;
}

void TSheetList::First() {
    if (Count() >= 2) SetActive(At(0));
}

void TSheetList::Last() {
    if (Count() >= 2) SetActive(At(Count() - 1));
}

// Prev and Next wrap around: Prev from the first sheet, or from no active sheet, goes to the last
// one. Next goes the other way. With fewer than two sheets they do nothing.
void TSheetList::Prev() {
    if (Count() < 2) return;
    const int at = IndexOf(active_);
    SetActive(At(at <= 0 ? Count() - 1 : at - 1));
}

void TSheetList::Next() {
    if (Count() < 2) return;
    const int at = IndexOf(active_);
    SetActive(At(at < 0 || at + 1 >= Count() ? 0 : at + 1));
}

// Sheets are searched in list order. The code is trimmed and compared case-insensitively. With
// parameters given, windows without a table or parameter set never match.
TTableWindow* TSheetList::FindWindow(const QString& code, const TBaseParamSet* params) const {
    for (const auto& s : items_) {
        TTableWindows& windows = s->Windows();
        for (int i = 0; i < windows.Count(); ++i) {
            TTableWindow* w = windows.At(i);
            if (w->Code().compare(code.trimmed(), Qt::CaseInsensitive) != 0) continue;
            if (!params) return w;
            const TBaseParamSet* own = w->Table() ? w->Table()->Params() : nullptr;
            if (own && SameParamValues(*own, *params)) return w;
        }
    }
    return nullptr;
}

// Null when no sheet holds the window, as for a window not yet adopted.
TSheetItem* TSheetList::SheetOf(const TTableWindow* window) const {
    for (const auto& s : items_)
        if (s->Windows().IndexOf(window) >= 0) return s.get();
    return nullptr;
}
