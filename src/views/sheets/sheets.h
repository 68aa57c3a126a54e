#pragma once

// The sheets on screen: each sheet is a pager page with a toolbar button, each table window a
// pager window whose grid shows its table. Binds the pager's and the grids' events to the table
// windows and tells the main model what the user selected. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TBaseParamSet;
class TRavoGridView;
class TRavoMdiPage;
class TRavoMdiPager;
class TRavoMdiWndItem;
class TSheetItem;
class TSheetList;
class TSheetMenus;
class QMenu;
class TSheetsToolbar;
class TTableWindow;
struct TSheetsSetup;

class TSheets : public QObject {
    Q_OBJECT
public:
    explicit TSheets(TSheetList& list, QObject* parent = nullptr);
    ~TSheets() override;

    TSheetList& List() const { return list_; }
    TRavoMdiPager* Pager() const;

    // Binds the pager and the toolbar (null releases them) and builds every sheet's pages.
    void Attach(TRavoMdiPager* pager, TSheetsToolbar* toolbar);
    // Frees the sheets' user interface and builds it again.
    void Rebuild();
    // The active sheet (the first when none) is shown.
    void Show();
    void Hide();
    // Detaches the pager, freeing every sheet's user interface.
    void CloseAll();

    // Makes the window's sheet active and the window its active window.
    void ActivateWindow(TTableWindow* window, bool focus);
    // The table reads its rows again, the position kept.
    void RefreshWindow(TTableWindow* window);

    // The window commands of the main window, on the active sheet.
    TTableWindow* OpenWindow(const QString& code, const TBaseParamSet* params);
    TTableWindow* CopyWindow(TTableWindow* window);
    void CloseWindow(TTableWindow* window);
    bool MoveWindowToSheet(TTableWindow* window, TSheetItem* target);
    void SetCaptionLeft(TTableWindow* window, bool left);
    void SetFitWidth(TTableWindow* window, bool fit);
    // Puts the window's title place and visibility, fit mode and header visibility on its widgets.
    void ApplyLook(TTableWindow& window);
    TTableWindow* ActiveWindow() const;
    // A new sheet, made active (within the sheet limit).
    TSheetItem* NewSheet(const QString& caption, int imageIndex);
    // "Setup Sheets".
    void ExecuteSetup();
    // Applies what the set-up dialog decided.
    void ApplySetup(const TSheetsSetup& setup);
    // The grid of a window while it is shown.
    static TRavoGridView* GridOf(const TTableWindow* window);
    TSheetMenus& Menus() const { return *menus_; }

    // The main model's hooks.
    std::function<void()> OnSheetsChanged;
    std::function<void(TSheetItem*)> OnSheetSelected;
    std::function<void(TSheetItem*)> OnWindowSelected;
    std::function<void(TTableWindow*)> OnRecordSelected;
    std::function<void(TTableWindow*)> OnDefaultAction;
    std::function<void(TTableWindow*, const QString&)> OnSearchTyped;
    // Runs the filter of a column; true when the user changed it.
    std::function<bool(TTableWindow*, int fieldIndex)> FilterHandler;

private:
    void CreateSheetUI(TSheetItem& sheet);
    void FreeSheetUI(TSheetItem& sheet);
    void CreateWindowUI(TSheetItem& sheet, TTableWindow& window);
    void FreeWindowUI(TTableWindow& window);
    void BindWindow(TRavoMdiWndItem* item);
    void UpdateWindow(TTableWindow& window);
    void KeepPlace(TTableWindow& window);
    TSheetItem* SheetOfPage(TRavoMdiPage* page) const;
    void SheetActivated(TSheetItem* sheet);

    TSheetList& list_;
    // The widgets may go first (the window that holds them is closing).
    QPointer<TRavoMdiPager> pager_;
    QPointer<TSheetsToolbar> toolbar_;
    bool shown_ = false;
    bool building_ = false;
    TRavoMdiWndItem* closing_ = nullptr;  // the window the user is closing
    TSheetMenus* menus_;
    QMenu* windowMenu_ = nullptr;
    QList<QMetaObject::Connection> connections_;
};
