#pragma once

// The security finder's toolbar: a search box for a code or an ISIN and the button that finds.
// Enter in the box finds too; the button is enabled while the text is long enough to search.

#include "core/publisher.h"
#include "views/forms/form_support.h"

#include <QString>
#include <QToolBar>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class TLookup;
class TMainModel;

class TFinderToolbar : public QToolBar, public IFormNotifiable {
    Q_OBJECT
public:
    // `find` is the window's "SecFind" action; the toolbar makes its own when there is none.
    TFinderToolbar(TMainModel& model, QAction* find, QWidget* parent = nullptr);
    ~TFinderToolbar() override;

    // Shows the rows found below `anchor`; true when the user chose one. The program sets the
    // lookup drop-down here; without one nothing is shown.
    std::function<bool(TLookup& lookup, QWidget* anchor, const QString& initialText)> ShowLookup;

    QLineEdit* SearchBox() const { return box_; }
    QAction* FindAction() const { return find_; }
    // Runs the search on the box's text (nothing while the text is too short).
    void Find();

    void OnNotify(int32_t eventId, intptr_t param) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateActions();
    // The toolbar's texts in the active language.
    void Translate();

    TMainModel& model_;
    TFormSubscriptions subscriptions_{this};
    QLabel* label_ = nullptr;
    QLineEdit* box_ = nullptr;
    QAction* find_ = nullptr;
    // A find action made here, not the window's: its caption is this toolbar's to set.
    bool ownFind_ = false;
};
