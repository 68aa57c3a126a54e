/*
 * Connects the sheet list to a pager and a sheets toolbar. Each sheet gets a page and a toolbar
 * button, and each table window gets a pager window item whose grid is bound to the window's
 * table. The constructor routes the list's callbacks here. Attach connects the pager's and
 * toolbar's signals and builds the interface through Rebuild, and ApplySetup merges the dialog's
 * result and rebuilds. A page holds its sheet and a window item holds its table window as data;
 * both are cleared before the interface goes, so late pager signals find nothing. KeepPlace copies
 * each pager window's placement back to its table window, so windows keep their place while no
 * pager exists and the sheets live on as data only.
 */
#include "views/sheets/sheets.h"

#include "core/guard.h"
#include "core/log.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_statbar.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/setup_sheets_dialog.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_menus.h"
#include "views/sheets/sheet_texts.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>

namespace {

constexpr uint32_t PageColour = 0xDBCDBF;
constexpr uint32_t FlashColour = 0x80FFFF;

// A table without its window tells nobody of its reads and columns.
void UnbindTable(TTableWindow& window) {
    if (!window.Table()) return;
    window.Table()->OnRefreshed = nullptr;
    window.Table()->OnColumnsChanged = nullptr;
}

// Relies on CreateWindowUI passing the table window as the item's data. Items whose data was
// cleared give null.
TTableWindow* WindowOf(const TRavoMdiWndItem* item) {
    return item ? static_cast<TTableWindow*>(item->Data()) : nullptr;
}

}  // namespace

// The list's callbacks run for the list's whole life. OnAdded builds a sheet's interface only when
// a pager is attached.
TSheets::TSheets(TSheetList& list, QObject* parent) : QObject(parent), list_(list), menus_(new TSheetMenus(*this)) {
    list_.OnActiveChanged = [this](TSheetItem* sheet) { SheetActivated(sheet); };
    list_.OnAdded = [this](TSheetItem& sheet) {
        if (pager_) CreateSheetUI(sheet);
        if (OnSheetsChanged) OnSheetsChanged();
    };
    list_.OnRemoving = [this](TSheetItem& sheet) { FreeSheetUI(sheet); };
}

TRavoMdiPager* TSheets::Pager() const { return pager_; }

// Tearing down through CloseAll comes first, while the list still reaches this object. The
// callbacks are then cleared, because they capture this object.
TSheets::~TSheets() {
    CloseAll();
    list_.OnActiveChanged = nullptr;
    list_.OnAdded = nullptr;
    list_.OnRemoving = nullptr;
}

// The order matters. Old signals are cut first, so freeing the old interface raises nothing here.
// The window menu is unset from the pager before it is deleted. shown_ resets, so the caller must
// Show again. A null pager stops after the teardown, which CloseAll relies on.
void TSheets::Attach(TRavoMdiPager* pager, TSheetsToolbar* toolbar) {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (pager_) {
        for (int i = 0; i < list_.Count(); ++i) FreeSheetUI(*list_.At(i));
        pager_->Pages().Clear();
    }
    if (pager_ && pager_->WndPopupMenu() == windowMenu_) pager_->SetWndPopupMenu(nullptr);
    delete windowMenu_;
    windowMenu_ = nullptr;
    pager_ = pager;
    toolbar_ = toolbar;
    shown_ = false;
    if (!pager_) return;
    // The caption menu is filled for the window it opens on (right clicks activate the window).
    windowMenu_ = new QMenu(pager_);
    pager_->SetWndPopupMenu(windowMenu_);
    connections_ << connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
        if (TTableWindow* window = ActiveWindow()) menus_->FillWindowMenu(*windowMenu_, *window);
    });
    connections_ << connect(pager_, &TRavoMdiPager::WndInit, this, [this](TRavoMdiWndItem* item) { BindWindow(item); });
    // Records the item the user is closing, so WndFree can tell a user close from the pager's own
    // teardown.
    connections_ << connect(pager_, &TRavoMdiPager::WndClosing, this,
                            [this](TRavoMdiWndItem* item, TRavoMdiPage*) { closing_ = item; });
    // Item data and grid signals are dropped first. Then Remove's OnRemoving reaches FreeWindowUI,
    // finds WndItem already null, and returns at once.
    connections_ << connect(pager_, &TRavoMdiPager::WndFree, this, [this](TRavoMdiWndItem* item) {
        TTableWindow* window = WindowOf(item);
        if (!window) return;
        item->SetData(nullptr);
        item->Grid()->disconnect(this);
        window->WndItem = nullptr;
        UnbindTable(*window);
        // The pager is going (its window closes): the table windows stay for the layout.
        if (item != closing_) return;
        // The user closed the window: its table window goes with it.
        closing_ = nullptr;
        if (TSheetItem* sheet = list_.SheetOf(window)) sheet->Windows().Remove(window);
    });
    // Ignored during building_, because each new pager window activates itself. Only a window on
    // the active sheet is reported.
    connections_ << connect(pager_, &TRavoMdiPager::WndActivate, this,
                            [this](TRavoMdiWndItem* item, TRavoMdiPage* page) {
                                TSheetItem* sheet = SheetOfPage(page);
                                TTableWindow* window = WindowOf(item);
                                if (!sheet || !window || building_) return;
                                sheet->Windows().SetActive(window);
                                if (sheet == list_.Active() && OnWindowSelected) OnWindowSelected(sheet);
                            });
    // When the last window of the active sheet closes, the sheet reports no active window and is
    // announced again.
    connections_ << connect(pager_, &TRavoMdiPager::WndClosed, this, [this](TRavoMdiPage* page) {
        TSheetItem* sheet = SheetOfPage(page);
        if (sheet && sheet == list_.Active() && sheet->Windows().Count() == 0) {
            sheet->Windows().SetActive(nullptr);
            if (OnSheetSelected) OnSheetSelected(sheet);
        }
    });
    // The pager has already moved the window. The table window now follows it from one sheet's
    // list to the other's, and becomes the target's active window when that sheet was empty.
    connections_ << connect(pager_, &TRavoMdiPager::WndMoved, this,
                            [this](TRavoMdiPage* source, TRavoMdiWndItem* item, TRavoMdiPage* target) {
                                TSheetItem* from = SheetOfPage(source);
                                TSheetItem* to = SheetOfPage(target);
                                TTableWindow* window = WindowOf(item);
                                if (!from || !to || !window) return;
                                std::unique_ptr<TTableWindow> moved = from->Windows().Release(window);
                                if (!moved) return;
                                const bool first = to->Windows().Count() == 0;
                                to->Windows().Adopt(std::move(moved));
                                if (first) to->Windows().SetActive(window);
                                if (OnSheetsChanged) OnSheetsChanged();
                            });
    connections_ << connect(pager_, &TRavoMdiPager::WndPosChanged, this,
                            [this](TRavoMdiWndItem* item, TRavoMdiPage*, const QRect&) {
                                if (TTableWindow* window = WindowOf(item)) KeepPlace(*window);
                            });
    if (toolbar_) {
        connections_ << connect(toolbar_, &TSheetsToolbar::SheetClicked, this,
                                [this](TSheetItem* sheet) { list_.SetActive(sheet); });
        connections_ << connect(toolbar_->BackAction(), &QAction::triggered, this, [this] { list_.Back(); });
        connections_ << connect(toolbar_->SetupAction(), &QAction::triggered, this, [this] { ExecuteSetup(); });
    }
    Rebuild();
}

// Freeing everything and recreating it in list order keeps the pages and buttons in the same order
// as the sheets.
void TSheets::Rebuild() {
    if (!pager_) return;
    for (int i = 0; i < list_.Count(); ++i) FreeSheetUI(*list_.At(i));
    pager_->Pages().Clear();
    for (int i = 0; i < list_.Count(); ++i) CreateSheetUI(*list_.At(i));
    if (shown_) Show();
    if (OnSheetsChanged) OnSheetsChanged();
}

// Picks the first sheet when none is active, then shows its page, checks its button and focuses
// its active window.
void TSheets::Show() {
    if (!pager_) return;
    shown_ = true;
    if (!list_.Active() && list_.Count() > 0) list_.SetActive(list_.At(0));
    pager_->show();
    if (toolbar_) toolbar_->ShowButtons(true);
    if (TSheetItem* sheet = list_.Active()) {
        pager_->SetActivePage(sheet->Page);
        if (sheet->Button) sheet->Button->setChecked(true);
        if (TTableWindow* active = sheet->Windows().Active(); active && active->WndItem)
            pager_->ActivateWindow(sheet, active, true);
    }
}

// Only hides the interface. Pages and windows stay built.
void TSheets::Hide() {
    shown_ = false;
    if (pager_) pager_->hide();
    if (toolbar_) toolbar_->ShowButtons(false);
}

// Without a pager there are no pages to free, but the toolbar buttons still go. With one,
// detaching tears everything down.
void TSheets::CloseAll() {
    if (!pager_) {
        for (int i = 0; i < list_.Count(); ++i) FreeSheetUI(*list_.At(i));
        return;
    }
    Attach(nullptr, nullptr);
}

// Skipped without a pager, or when the sheet already has a page. The button's index is the sheet's
// place in the list. The callbacks capture the sheet by reference, which holds because FreeSheetUI
// clears them before the list destroys the sheet.
void TSheets::CreateSheetUI(TSheetItem& sheet) {
    if (!pager_ || sheet.Page) return;
    const int index = list_.IndexOf(&sheet);
    if (toolbar_) toolbar_->AddSheetButton(sheet, index)->setVisible(shown_);  // a sheet added while shown shows
    TRavoMdiPage* page = pager_->AddPage();
    page->SetIdn(sheet.Id());
    page->SetData(&sheet);
    page->SetColor(PageColour);
    sheet.Page = page;
    sheet.OnChanged = [this](TSheetItem& s) {
        if (s.Page) s.Page->SetIdn(s.Id());
        if (toolbar_) toolbar_->UpdateButton(s, list_.IndexOf(&s));
    };
    TTableWindows& windows = sheet.Windows();
    windows.OnAdded = [this, &sheet](TTableWindow& window) { CreateWindowUI(sheet, window); };
    windows.OnRemoving = [this](TTableWindow& window) { FreeWindowUI(window); };
    // Each new pager window activates itself; the sheet's own choice is restored after.
    TTableWindow* active = windows.Active();
    building_ = true;
    for (int i = 0; i < windows.Count(); ++i) CreateWindowUI(sheet, *windows.At(i));
    building_ = false;
    windows.SetActive(active);
    if (active && active->WndItem) pager_->ActivateWindow(&sheet, active, false);
}

// Windows are freed first, while the page still exists. Page data is cleared before the page is
// deleted, so SheetOfPage gives null for it from then on.
void TSheets::FreeSheetUI(TSheetItem& sheet) {
    TTableWindows& windows = sheet.Windows();
    for (int i = 0; i < windows.Count(); ++i) FreeWindowUI(*windows.At(i));
    windows.OnAdded = nullptr;
    windows.OnRemoving = nullptr;
    sheet.OnChanged = nullptr;
    if (toolbar_)
        toolbar_->RemoveButton(sheet);
    else
        sheet.Button = nullptr;
    if (sheet.Page && pager_) {
        const int index = pager_->Pages().IndexOf(sheet.Page);
        sheet.Page->SetData(nullptr);
        sheet.Page = nullptr;
        if (index >= 0) pager_->Pages().Delete(index);
    }
    sheet.Page = nullptr;
}

// Skipped without a pager or page, when an item already exists, or when the window has no table.
// Zero-sized stored bounds give a free place at the window's normal size. KeepPlace at the end
// stores the placement the pager settled on.
void TSheets::CreateWindowUI(TSheetItem& sheet, TTableWindow& window) {
    if (!pager_ || !sheet.Page || window.WndItem || !window.Table()) return;
    // Placing the window reports its place (and the normal state) back: the stored state first.
    const bool maximized = window.IsMaximized(), minimized = window.IsMinimized();
    // Adding raises the pager's WndInit, which binds the table to the grid.
    TRavoMdiWndItem* item = sheet.Page->Windows().AddWindow(window.Id(), &window);
    window.WndItem = item;
    TRavoMdiWindow* w = item->Window();
    if (window.Bounds().width() > 0 && window.Bounds().height() > 0)
        w->SetBounds(window.Bounds());
    else
        w->SetBounds(QRect(sheet.Page->FreePlace(w->NormalBounds().size(), item), w->NormalBounds().size()));
    w->SetCaptionPosition(window.LeftAlign ? TMdiCaptionPosition::Left : TMdiCaptionPosition::Top);
    w->SetCaptionVisible(window.CaptionVisible);
    item->Grid()->horizontalHeader()->setVisible(window.HeaderVisible);
    w->RestoreState(maximized   ? TMdiWindowState::Maximized
                    : minimized ? TMdiWindowState::Minimized
                                : TMdiWindowState::Normal);
    if (sheet.Windows().Active() == &window) pager_->ActivateWindow(&sheet, &window, false);

    TTrdTable* table = window.Table();
    TTableWindow* target = &window;
    // Refreshes of the table update this window. Column changes rebuild the grid header.
    table->OnRefreshed = [this, target] { UpdateWindow(*target); };
    table->OnColumnsChanged = [target] {
        if (TRavoGridView* grid = GridOf(target)) grid->UpdateHeader();
    };
    item->Grid()->SetFitColumns(window.FitWidth);
    menus_->Bind(window);
    KeepPlace(window);
}

// The placement is saved to the window and its table before the item goes. Item data is cleared
// before Delete, so the WndFree that follows finds no window and does not remove the table window.
void TSheets::FreeWindowUI(TTableWindow& window) {
    TRavoMdiWndItem* item = window.WndItem;
    if (!item) return;
    if (!pager_) {
        // The pager went with its windows: only the references are left to drop.
        window.WndItem = nullptr;
        UnbindTable(window);
        return;
    }
    KeepPlace(window);
    if (window.Table()) window.Table()->SetBounds(window.Bounds());
    UnbindTable(window);
    window.WndItem = nullptr;
    item->SetData(nullptr);
    item->Grid()->disconnect(this);  // the grid reports its last focus change while it goes
    item->List().Delete(item);
}

// Runs from WndInit while AddWindow creates the item, before CreateWindowUI reads the item back. A
// book window cannot be maximized and shows a status bar. The grid's filter requests go to
// FilterHandler, and count as unhandled when it is unset. The grid's signals use this object as
// context, which is what FreeWindowUI's disconnect(this) cuts.
void TSheets::BindWindow(TRavoMdiWndItem* item) {
    TTableWindow* window = WindowOf(item);
    if (!window || !window->Table()) return;
    TTrdTable* table = window->Table();
    TRavoMdiWindow* w = item->Window();
    w->SetCaption(WindowCaption(*table));
    w->SetHint(table->Description.isEmpty() ? table->GetCaption() : table->Description);
    w->SetIconIndex(table->GetIconIndex());
    w->SetBounds(table->Bounds);
    w->SetFlashColor(FlashColour);
    if (table->HasOption(toBook)) {
        w->SetCanMaximize(false);
        item->SetStatusBarVisible(true);
    }
    TRavoGridView* grid = item->Grid();
    grid->BindTable(table);
    TTableWindow* target = window;
    grid->FilterHandler = [this, target](TRavoGridView&, int field) {
        return FilterHandler && FilterHandler(target, field);
    };
    connect(grid, &TRavoGridView::CurrentCellChanged, this, [this, target](int row, int column) {
        Guarded(QStringLiteral("PagerGridFocusChanged error"), [&] {
            target->CurrentRow = row;
            target->CurrentColumn = column;
            if (OnRecordSelected) OnRecordSelected(target);
        });
    });
    connect(grid, &TRavoGridView::DefaultActionRequested, this, [this, target] {
        if (OnDefaultAction) OnDefaultAction(target);
    });
    connect(grid, &TRavoGridView::SearchTyped, this, [this, target](const QString& text) {
        if (OnSearchTyped) OnSearchTyped(target, text);
    });
}

// Runs after the table refreshes. The grid, caption and hint are updated, and for a book also the
// status bar's buy, info and sell texts.
void TSheets::UpdateWindow(TTableWindow& window) {
    TRavoMdiWndItem* item = window.WndItem;
    TTrdTable* table = window.Table();
    if (!item || !table) return;
    item->Grid()->UpdateFromTable();
    TRavoMdiWindow* w = item->Window();
    w->SetCaption(WindowCaption(*table));
    w->SetHint(table->Description.isEmpty() ? table->GetCaption() : table->Description);
    if (table->HasOption(toBook)) {
        TRavoMdiStatbar* bar = item->StatusBar();
        bar->SetBuyText(table->BuyText);
        bar->SetInfoText(table->InfoText);
        bar->SetSellText(table->SellText);
    }
}

// The normal bounds are stored even while maximized or minimized, so a restore returns to the
// earlier size.
void TSheets::KeepPlace(TTableWindow& window) {
    TRavoMdiWndItem* item = window.WndItem;
    if (!item) return;
    TRavoMdiWindow* w = item->Window();
    window.SetBounds(w->NormalBounds());
    window.SetMaximized(w->State() == TMdiWindowState::Maximized);
    window.SetMinimized(w->State() == TMdiWindowState::Minimized);
}

TSheetItem* TSheets::SheetOfPage(TRavoMdiPage* page) const {
    return page ? static_cast<TSheetItem*>(page->Data()) : nullptr;
}

// Pages and buttons change only while shown, but Back's enabled state and OnSheetSelected follow
// every change, null included.
void TSheets::SheetActivated(TSheetItem* sheet) {
    if (pager_ && shown_ && sheet && sheet->Page) {
        pager_->SetActivePage(sheet->Page);
        if (sheet->Button) sheet->Button->setChecked(true);
    }
    if (toolbar_) toolbar_->BackAction()->setEnabled(list_.CanGoBack());
    if (OnSheetSelected) OnSheetSelected(sheet);
}

// The sheet is activated before the window, so the pager switches to the right page first.
void TSheets::ActivateWindow(TTableWindow* window, bool focus) {
    TSheetItem* sheet = list_.SheetOf(window);
    if (!sheet) return;
    list_.SetActive(sheet);
    sheet->Windows().SetActive(window);
    if (pager_ && window->WndItem) pager_->ActivateWindow(sheet, window, focus);
}

void TSheets::RefreshWindow(TTableWindow* window) {
    if (window && window->Table()) window->Table()->Refresh(true);
}

TTableWindow* TSheets::ActiveWindow() const { return list_.Active() ? list_.Active()->Windows().Active() : nullptr; }

// Null when no sheet is active. Add raises OnAdded, which builds the pager window before it is
// activated with focus.
TTableWindow* TSheets::OpenWindow(const QString& code, const TBaseParamSet* params) {
    TSheetItem* sheet = list_.Active();
    if (!sheet) return nullptr;
    TTableWindow* window = sheet->Windows().Add(QString(), code, params, QRect(), false, true);
    if (window) ActivateWindow(window, true);
    return window;
}

TTableWindow* TSheets::CopyWindow(TTableWindow* window) {
    TSheetItem* sheet = list_.SheetOf(window);
    if (!sheet) return nullptr;
    TTableWindow* copy = sheet->Windows().Copy(*window);
    if (copy) ActivateWindow(copy, true);
    return copy;
}

// With a pager window, closing it runs WndClosing and WndFree, which remove the table window.
// Without one, it is removed directly.
void TSheets::CloseWindow(TTableWindow* window) {
    if (window && window->WndItem) {
        window->WndItem->Window()->Close();
        return;
    }
    if (TSheetItem* sheet = list_.SheetOf(window)) sheet->Windows().Remove(window);
}

// With both pages present, the pager moves the window and WndMoved moves the data. Otherwise the
// data moves alone. False for an unknown window, a null target or the same sheet.
bool TSheets::MoveWindowToSheet(TTableWindow* window, TSheetItem* target) {
    TSheetItem* from = list_.SheetOf(window);
    if (!from || !target || from == target) return false;
    if (pager_ && window->WndItem && from->Page && target->Page)
        return pager_->MoveWindowToPage(from->Id(), window->Id(), target->Id());
    std::unique_ptr<TTableWindow> moved = from->Windows().Release(window);
    if (!moved) return false;
    target->Windows().Adopt(std::move(moved));
    if (OnSheetsChanged) OnSheetsChanged();
    return true;
}

// The flag is stored even without a pager window, so CreateWindowUI applies it later.
void TSheets::SetCaptionLeft(TTableWindow* window, bool left) {
    if (!window) return;
    window->LeftAlign = left;
    if (window->WndItem)
        window->WndItem->Window()->SetCaptionPosition(left ? TMdiCaptionPosition::Left : TMdiCaptionPosition::Top);
}

void TSheets::SetFitWidth(TTableWindow* window, bool fit) {
    if (!window) return;
    window->FitWidth = fit;
    if (TRavoGridView* grid = GridOf(window)) grid->SetFitColumns(fit);
}

void TSheets::ApplyLook(TTableWindow& window) {
    SetCaptionLeft(&window, window.LeftAlign);
    SetFitWidth(&window, window.FitWidth);
    if (!window.WndItem) return;
    window.WndItem->Window()->SetCaptionVisible(window.CaptionVisible);
    window.WndItem->Grid()->horizontalHeader()->setVisible(window.HeaderVisible);
}

// Counting starts past the current number of sheets and rises until a caption is free, compared
// case-insensitively. Example: with "Sheet 1".."Sheet 3" and no caption, n=4 gives "Sheet 4". Add
// selects the new sheet.
TSheetItem* TSheets::NewSheet(const QString& caption, int imageIndex) {
    if (!CheckSheetLimit(list_.Count())) return nullptr;
    QString name = caption;
    for (int n = list_.Count() + 1; name.isEmpty() || list_.FindByCaption(name); ++n)
        name = SheetTexts::NewSheetName(n);
    return list_.Add(QString(), name, true, imageIndex);
}

// The dialog edits a copy. Only Apply, or OK with changes, reaches ApplySetup through OnApply.
void TSheets::ExecuteSetup() {
    QWidget* parent = pager_ ? pager_->window() : nullptr;
    TdlgSetupSheets dialog(parent, TSheetsSetup::Of(list_));
    dialog.OnApply = [this](const TSheetsSetup& setup) { ApplySetup(setup); };
    dialog.exec();
}

// Hiding first clears shown_, so activations during Merge do not switch pages. Closed windows are
// looked up by id in every sheet. Each Remove raises OnRemoving, which frees its pager window.
void TSheets::ApplySetup(const TSheetsSetup& setup) {
    const bool wasShown = shown_;
    Hide();
    std::vector<TSheetDraft> drafts = setup.Sheets;
    list_.Merge(drafts);
    for (const QString& id : setup.ClosedWindows)
        for (int i = 0; i < list_.Count(); ++i)
            if (TTableWindow* w = list_.At(i)->Windows().FindById(id)) list_.At(i)->Windows().Remove(w);
    if (!list_.Active() && list_.Count() > 0) list_.SetActive(list_.At(0));
    Rebuild();
    if (wasShown) Show();
}

// Null for a null window or one without a pager item.
TRavoGridView* TSheets::GridOf(const TTableWindow* window) {
    return window && window->WndItem ? window->WndItem->Grid() : nullptr;
}
