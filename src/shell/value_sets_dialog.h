#pragma once

// The data sets editor: the boards on the left (several may be chosen at once), one tab per kind
// of value, the list and the preset common to the chosen boards, and the ways to change them.
// It works on a manager of its own; the caller saves it on OK.

#include "views/forms/basic_form.h"

#include <QStringList>

class QAction;
class QCompleter;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTabBar;
class QToolButton;
class TRavoLookupCombo;
class TValueSetsManager;

class TdlgValueSets : public TfrmBasic {
    Q_OBJECT
public:
    static constexpr int CodeRole = Qt::UserRole;

    explicit TdlgValueSets(TValueSetsManager& manager, QWidget* parent = nullptr);
    ~TdlgValueSets() override;

    void OnNotify(int32_t eventId, intptr_t param) override;
    void Translate(bool translated) override;
    // Chooses the boards by code, as a click in the list would.
    void SelectBoards(const QStringList& codes);
    // Shows the kind's tab.
    void SetKind(int kind);
    // The values the preset may take now: the common list when it narrows, else every candidate.
    QStringList DefaultChoices();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillBoards();
    void BoardsChanged();
    void Refresh();
    void RefreshTabImages();
    void Edit();
    void TakeTypedDefault();
    void OpenDefaultList();

    TValueSetsManager& manager_;
    QLabel* boardsCaption_;
    QListWidget* boards_;
    QTabBar* tabs_;
    QLabel* selectedCaption_;
    QStackedWidget* valuesStack_;
    QListWidget* values_;
    QLabel* prompt_;
    QPushButton* btnEdit_;
    QToolButton* btnClear_;
    QMenu* clearMenu_;
    QAction* clearForBoard_;
    QAction* clearAll_;
    QLabel* defaultCaption_;
    TRavoLookupCombo* default_;
    QPushButton* btnDeleteDefault_;
    QCompleter* completer_;
    QStringListModel* choices_;
    // The candidates read for (kind, boards); read again when either changes.
    QString choicesKey_;
    QStringList candidates_;
    bool syncing_ = false;
};

// Shows the editor modally on the manager; true on OK.
bool ExecuteValueSetsDlg(TValueSetsManager& manager, QWidget* parent = nullptr);
