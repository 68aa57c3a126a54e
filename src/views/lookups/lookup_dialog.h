#pragma once

// The drop-down list of a lookup: its rows in the definition's columns, a search box that
// locates typed text, and for the filters a check box per value.

#include "views/forms/basic_form.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TDBFilter;
class TLookup;
class TLookupRowsModel;

// Where the list of the given size goes: under the anchor, left edges aligned; above it when the
// area has no room below; right edges aligned when the area is too narrow; always inside the area.
QRect LookupDialogPlace(const QSize& size, const QRect& anchor, const QRect& area);

class TdlgLookup : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgLookup(TLookup& lookup, QWidget* parent = nullptr);
    ~TdlgLookup() override;

    // The search box's text; typing it locates the row.
    void SetSearchText(const QString& text);
    // Checks with the check boxes (the filters).
    bool MultipleChoice() const { return filter_ != nullptr; }
    // The grid row (0-based) shown current, or -1.
    int CurrentRow() const;
    // Places the dialog under the widget, or centres it on the active window without one.
    void PlaceNear(QWidget* anchor);

    QLineEdit* SearchEdit() const { return search_; }
    QTableView* Grid() const { return grid_; }
    QCheckBox* CheckAllBox() const { return checkAll_; }
    QPushButton* SelectButton() const { return select_; }
    QPushButton* ClearFilterButton() const { return clear_; }
    void Translate(bool translated) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void Reload();
    void Search();
    void ShowRow(int row);
    void RowChanged();
    void HeaderClicked(int section);
    void Choose();
    void ClearFilter();
    void CheckAllClicked();
    void UpdateChecks();
    void UpdateTitle();
    void FitSize();
    void ToggleCurrent();
    QString LookupTitle() const;

    TLookup& lookup_;
    TDBFilter* filter_ = nullptr;
    TLookupRowsModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QTableView* grid_ = nullptr;
    QCheckBox* checkAll_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* datasets_ = nullptr;
    // The lookup's state and checks when the dialog opened: Esc puts them back.
    struct TSaved;
    std::unique_ptr<TSaved> saved_;
    QPointer<QWidget> anchor_;
    bool sortedHere_ = false;
};

// Shows the lookup under the anchor (centred on the active window without one), the search box
// starting with the text. True when a row was chosen (the lookup then stands on it: KeyValue,
// CaptionValue) or, for a filter, when OK was pressed (its checks are then the chosen values).
bool ExecuteLookupDialog(TLookup& lookup, QWidget* anchor, const QString& initialText = QString());
