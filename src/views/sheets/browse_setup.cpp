/*
 * Keeps an editable copy of a table window's column list and look options, and writes it back only
 * in Apply. TBSFields edits that list: moves and flag changes mark the setup modified and publish
 * its EventState. The rule the edits keep is that fixed entries form one block ahead of all
 * unfixed ones. Single steps that would break the rule are refused, and Move, SetFixed and the far
 * moves repair the order through RestoreOrder.
 */
#include "views/sheets/browse_setup.h"

#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/sheets/table_window.h"

#include <QCoreApplication>

#include <utility>

// In [A fixed, B unfixed], B cannot move up, because that would put an unfixed entry above a fixed
// one; two fixed entries may swap.
bool TBSFields::CanMoveUp(int i) const { return i > 0 && i < Count() && !(At(i - 1).Fixed && !At(i).Fixed); }

bool TBSFields::CanMoveDown(int i) const { return i >= 0 && i < Count() - 1 && !(At(i).Fixed && !At(i + 1).Fixed); }

void TBSFields::Swap(int a, int b) {
    std::swap(items_[size_t(a)], items_[size_t(b)]);
    setup_.SetModified();
}

void TBSFields::RestoreOrder() {
    // Stable: a fixed entry passes the others before it, each keeps its order within its group.
    for (int i = 1; i < Count(); ++i)
        for (int j = i; j > 0 && At(j).Fixed && !At(j - 1).Fixed; --j) Swap(j - 1, j);
}

// Swap only marks the setup modified, so a multi-swap move publishes a single notification, once
// it is finished.
void TBSFields::Changed() { setup_.Publisher().Notify(TBrowseSetup::EventState); }

bool TBSFields::MoveUp(int i) {
    if (!CanMoveUp(i)) return false;
    Swap(i - 1, i);
    Changed();
    return true;
}

bool TBSFields::MoveDown(int i) {
    if (!CanMoveDown(i)) return false;
    Swap(i, i + 1);
    Changed();
    return true;
}

// The far moves go all the way and let RestoreOrder repair the order: moving U to the top of [F1,
// F2, U] gives [U, F1, F2], then [F1, F2, U]. The call still returns true and marks the setup
// modified.
bool TBSFields::MoveTop(int i) { return i > 0 && Move(i, 0); }

bool TBSFields::MoveBottom(int i) { return i >= 0 && i < Count() - 1 && Move(i, Count() - 1); }

bool TBSFields::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return false;
    // Adjacent swaps shift the entries in between by one: moving entry 1 to entry 4 moves entries
    // 2 to 4 up a place.
    for (int i = from; i < to; ++i) Swap(i, i + 1);
    for (int i = from; i > to; --i) Swap(i - 1, i);
    RestoreOrder();
    Changed();
    return true;
}

void TBSFields::SelectAll() {
    for (TBSField& f : items_) f.Visible = true;
    setup_.SetModified();
    Changed();
}

void TBSFields::RemoveAll() {
    for (TBSField& f : items_) f.Visible = false;
    setup_.SetModified();
    Changed();
}

void TBSFields::SetVisible(int i, bool visible) {
    // An index out of range or an unchanged value does nothing and publishes no notification.
    if (i < 0 || i >= Count() || At(i).Visible == visible) return;
    items_[size_t(i)].Visible = visible;
    setup_.SetModified();
    Changed();
}

void TBSFields::SetFixed(int i, bool fixed) {
    if (i < 0 || i >= Count() || At(i).Fixed == fixed) return;
    items_[size_t(i)].Fixed = fixed;
    setup_.SetModified();
    // An entry unfixed inside the fixed block sinks below it: [F1, U, F2] becomes [F1, F2, U].
    RestoreOrder();
    Changed();
}

int TBSFields::VisibleCount() const {
    int n = 0;
    for (const TBSField& f : items_) n += f.Visible ? 1 : 0;
    return n;
}

TBrowseSetup::TBrowseSetup() = default;

void TBrowseSetup::Load(TTableWindow* window) {
    window_ = window;
    fields_.Clear();
    if (window) {
        LeftAlign = window->LeftAlign;
        CaptionVisible = window->CaptionVisible;
        FitWidth = window->FitWidth;
        HeaderVisible = window->HeaderVisible;
        // Fields marked foNoSetup are left out of the list, so Apply never changes them; the list
        // follows the table's field order.
        if (TTrdTable* table = window->Table())
            for (const auto& f : table->Fields())
                if (!f->Has(foNoSetup)) fields_.Add({f->Name, f->Title(), f->Has(foVisible), f->Has(foFixed)});
    }
    // The options are copied directly rather than through SetOption, so loading counts as no
    // change.
    Modified = false;
    Applied = false;
    publisher_.Notify(EventState);
}

bool TBrowseSetup::CanApply() const { return Modified && fields_.VisibleCount() > 0; }

void TBrowseSetup::SetModified() { Modified = true; }

void TBrowseSetup::SetOption(bool& option, bool value) {
    if (option == value) return;
    option = value;
    Modified = true;
    publisher_.Notify(EventState);
}

void TBrowseSetup::SetCaptionVisible(bool value) { SetOption(CaptionVisible, value); }
void TBrowseSetup::SetLeftAlign(bool value) { SetOption(LeftAlign, value); }
void TBrowseSetup::SetHeaderVisible(bool value) { SetOption(HeaderVisible, value); }
void TBrowseSetup::SetFitWidth(bool value) { SetOption(FitWidth, value); }

void TBrowseSetup::Apply() {
    // Nothing happens without a change, or when no column would stay visible.
    if (!CanApply() || !window_) return;
    Modified = false;
    Applied = true;
    window_->LeftAlign = LeftAlign;
    window_->CaptionVisible = CaptionVisible;
    window_->FitWidth = FitWidth;
    window_->HeaderVisible = HeaderVisible;
    if (OnApplyLook) OnApplyLook(*window_);
    TTrdTable* table = window_->Table();
    if (table) {
        TTrdFields& fields = table->Fields();
        for (int i = 0; i < fields_.Count(); ++i) {
            const TBSField& entry = fields_.At(i);
            TTrdField* field = fields.FieldByName(entry.Name);
            if (!field) continue;
            // Each listed field is moved to its list position i in turn, so the table takes the
            // list's order; entries whose field is missing are skipped.
            fields.Move(fields.IndexOf(field), i);
            if (entry.Visible)
                field->Include(Opt(foVisible));
            else
                field->Exclude(Opt(foVisible));
            if (entry.Fixed)
                field->Include(Opt(foFixed));
            else
                field->Exclude(Opt(foFixed));
        }
    }
    publisher_.Notify(EventState);
    // Lets the events raised by the look change and by the notification run before the table's
    // column handler, and again after it.
    QCoreApplication::processEvents();
    if (table && table->OnColumnsChanged) table->OnColumnsChanged();
    QCoreApplication::processEvents();
}
