#pragma once

// The terminal's main window: menus, toolbars, the sheets of table windows and the status line.
// Work starts after a log-on (rights, the user's layout, the sheets shown) and ends before the
// log-off (the layout saved, the sheets closed). The composition root gives the window its
// log-on and log-off.

#include "core/publisher.h"
#include "core/user_mutex.h"
#include "views/forms/form_support.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QMenu;
class QStackedWidget;
class QToolBar;
class TDesktop;
class TDialogs;
class TMainActions;
class TMainContext;
class TMainModel;
class TRavoMdiPager;
class TSheetList;
class TSheets;
class TSheetsToolbar;
class TSignalsToolbar;
class TDesktopNotifier;

class TShellTransactionDialogs;
class THelpProvider;

class TfrmMain : public QMainWindow, public IFormNotifiable {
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

    // An urgent message opens the message viewer when the options ask for it (the program turns
    // this on; tests and tools leave it off, so that no viewer opens over their windows).
    void EnableUrgentMessages();

    // Ends the program (the second instance the user did not want); the program sets it.
    std::function<void()> Terminate;
    // Asks for a file to load (save false) or save; empty when the user cancelled. Tests set it.
    std::function<QString(const QString& proposed, bool save)> ChooseFile;

    // After a log-on: the rights, the user's layout and the sheets.
    void BeginWork();
    // Before the log-off: the layout saved, the sheets closed.
    void EndWork();
    // The server ended the session: the work ends, the user is logged off, the status line says
    // why, and the log-on is offered again (the same user, boards and layout; the cache is kept).
    void SessionEnded(const QString& reason);
    bool Working() const { return working_; }
    // The caption: the items the user chose to show, then the product.
    QString Title() const;

    // Two seconds after the start: the splash goes; another running terminal asks whether to go
    // on (false: the user said no) and the log-on opens when the profile says so.
    bool StartupCheck();
    // Every other form cancelled (last made first), the sheets closed, the window closed.
    void CloseAll();
    // A quit signal (the desktop's log-out, Ctrl+C, kill): logged off and closed as by the user,
    // without the question; once the log-on's tables are in when they are loading.
    void QuitOnSignal();
    bool Closing() const { return closing_; }
    // The waiting panel over the window area; an empty text is the loading text.
    void ShowWait(const QString& text);
    void HideWait();
    bool Waiting() const;
    void OnNotify(int32_t eventId, intptr_t param) override;
    TMainModel& Model() const { return *model_; }

    TSheetList& SheetList() const { return *list_; }
    TSheets& Sheets() const { return *sheets_; }
    TMainActions& Actions() const { return *actions_; }
    TMainContext& Context() const { return *context_; }
    TDesktop& Desktop() const { return *desktop_; }
    TDialogs& Dialogs() const { return *dialogs_; }
    TSignalsToolbar* SignalsToolbar() const { return signalsToolbar_; }
    // The message viewer an urgent message opened; null when it is closed.
    QWidget* UrgentViewer() const { return urgentViewer_; }
    QAction* Action(const char* name) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Every text of the window's own again, in the language now chosen.
    void Retranslate();
    static QString IdleText();
    static QString ToolbarText(const char* name, const char* english);
    void BuildMenus();
    void BuildToolbars();
    void BuildStatus();
    void BindSheets();
    void BuildWaitPanel();
    void BindPlainActions();
    QString AskFile(const QString& proposed, bool save);
    void UpdateState();
    void UpdateStatus();
    void UpdateFullScreen();
    void PlaceFullScreenToolbar();
    void FillMoveToSheet(QMenu* menu);
    void ExportToFile();
    void LoadDesktop();
    void SaveDesktop();
    // The window's place into the layout, and back from it.
    void KeepPlace();
    void RestorePlace();
    QMenu* AddMenu(const char* name, const char* caption, std::initializer_list<const char*> actions);
    QToolBar* AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area,
                         std::initializer_list<const char*> actions);
    void FillMenu(QMenu* menu, const std::vector<const char*>& items);
    // The toolbars' picture size and button style as the desktop's large-icons flag says.
    void ApplyToolbarImages();
    // The signals' toolbar, their notices and the viewer an urgent message opens.
    void BindSignals();
    void ShowUrgentMessage();

    std::unique_ptr<TMainModel> model_;
    TFormSubscriptions subscriptions_{this};
    TMutex instance_;
    std::unique_ptr<TSheetList> list_;
    std::unique_ptr<TDesktop> desktop_;
    std::unique_ptr<TDialogs> dialogs_;
    std::unique_ptr<TMainContext> context_;
    std::unique_ptr<TSheets> sheets_;
    std::unique_ptr<TShellTransactionDialogs> tranDialogs_;
    std::unique_ptr<THelpProvider> help_;
    TMainActions* actions_ = nullptr;
    QStackedWidget* centre_ = nullptr;
    TRavoMdiPager* pager_ = nullptr;
    TSheetsToolbar* sheetsToolbar_ = nullptr;
    TSignalsToolbar* signalsToolbar_ = nullptr;
    std::unique_ptr<TDesktopNotifier> notifier_;
    QPointer<QWidget> urgentViewer_;
    QLabel* statusText_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QLabel* timePanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QFrame* wait_ = nullptr;
    QLabel* waitText_ = nullptr;
    QToolBar* fullScreenBar_ = nullptr;
    QRect normalBounds_;
    bool wasMaximised_ = false;
    bool waitDefault_ = false;  // the waiting panel shows the loading text
    int sessionEndTries_ = 0;   // looks for the dialogs' loops to return after the session ended
    bool placeRestored_ = false;
    bool working_ = false;
    bool closing_ = false;
};
