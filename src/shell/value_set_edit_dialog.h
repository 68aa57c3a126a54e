#pragma once

// Choosing the values of one kind for the boards chosen in the data sets editor: the candidates
// not yet taken on the left, the taken ones on the right, and the preset among them. It works on
// a copy; OK hands the copy to the editor's selection.

#include "data/value_sets.h"
#include "views/forms/basic_form.h"

#include <QStringList>

class QCompleter;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class TRavoLookupCombo;

class TdlgValueSetEdit : public TfrmBasic {
    Q_OBJECT
public:
    // Reads the kind's candidates for the manager's chosen boards.
    explicit TdlgValueSetEdit(TValueSetsManager& manager, QWidget* parent = nullptr);

    void Translate(bool translated) override;

    const TVSIDs& List() const { return copy_; }
    bool Exclude() const { return exclude_; }
    QString DefaultValue() const { return defaultValue_; }
    // Every candidate of the boards, as read.
    const QStringList& Candidates() const { return candidates_; }

    // The actions of the buttons, for the keys and for callers.
    void Select(const QStringList& values);
    void Remove(const QStringList& values);
    void SelectAll();
    void RemoveAll();
    void ClearList();
    void SetDefaultValue(const QString& value);

private:
    void Refresh();
    QStringList DefaultChoices() const;
    void TakeTypedDefault();
    static QStringList ChosenTexts(const QListWidget& list);

    TValueSetsManager& manager_;
    // The caption's kind and the chosen boards' names.
    int kind_;
    QString boardNames_;
    QStringList candidates_;
    TVSIDs copy_;
    bool exclude_ = true;
    QString defaultValue_;
    QListWidget* available_;
    QListWidget* selected_;
    QStackedWidget* selectedStack_;
    QLabel* allPrompt_;
    TRavoLookupCombo* default_;
    QCompleter* completer_;
    QStringListModel* choices_;
};

// Shows the edit dialog on the manager's current kind and chosen boards; on OK the list, its
// Exclude and the preset become those of every chosen board. True on OK.
bool ExecuteValueSetEditDlg(TValueSetsManager& manager, QWidget* parent = nullptr);
