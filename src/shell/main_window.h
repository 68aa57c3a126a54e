#pragma once

// The terminal's main window: menus, toolbars, the sheets of table windows and the status line.
// Work starts after a log-on (rights, the user's layout, the sheets shown) and ends before the
// log-off (the layout saved, the sheets closed). The composition root gives the window its
// log-on and log-off.

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class TDesktop;
class TDialogs;
class TMainActions;
class TMainContext;
class TRavoMdiPager;
class TSheetList;
class TSheets;
class TSheetsToolbar;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The log-on flow (true when the user is logged on) and the log-off; set by the program.
    std::function<bool()> LogOn;
    std::function<void()> LogOff;
    // The log-on opens by itself after the start when the profile asks for it (the program sets
    // this; tests and tools leave it off).
    bool AutoLogonAtStart = false;

    // After a log-on: the rights, the user's layout and the sheets.
    void BeginWork();
    // Before the log-off: the layout saved, the sheets closed.
    void EndWork();
    bool Working() const { return working_; }
    // The caption: the items the user chose to show, then the product.
    QString Title() const;

    TSheetList& SheetList() const { return *list_; }
    TSheets& Sheets() const { return *sheets_; }
    TMainActions& Actions() const { return *actions_; }
    TMainContext& Context() const { return *context_; }
    TDesktop& Desktop() const { return *desktop_; }
    TDialogs& Dialogs() const { return *dialogs_; }
    QAction* Action(const char* name) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void BuildStatus();
    void BindSheets();
    void UpdateState();
    QMenu* AddMenu(const char* name, const char* caption, std::initializer_list<const char*> actions);
    QToolBar* AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area,
                         std::initializer_list<const char*> actions);

    std::unique_ptr<TSheetList> list_;
    std::unique_ptr<TDesktop> desktop_;
    std::unique_ptr<TDialogs> dialogs_;
    std::unique_ptr<TMainContext> context_;
    std::unique_ptr<TSheets> sheets_;
    TMainActions* actions_ = nullptr;
    QStackedWidget* centre_ = nullptr;
    TRavoMdiPager* pager_ = nullptr;
    TSheetsToolbar* sheetsToolbar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    bool working_ = false;
};
