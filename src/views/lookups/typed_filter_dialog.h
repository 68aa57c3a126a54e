#pragma once

// The typed filter dialog: one condition on a column (an operator and one or two values of the
// column's kind). It shows the model's state and hands every edit to the model at once.

#include "views/forms/basic_form.h"

#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TColumnFilterModel;
class TRavoNumberEdit;

class TdlgTypedFilter : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgTypedFilter(TColumnFilterModel& model, QWidget* parent = nullptr);
    ~TdlgTypedFilter() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;

private:
    void Rebuild();
    void ShowState();

    TColumnFilterModel& model_;
    QComboBox* cbCondition_;
    TRavoNumberEdit* edNumber_[2];
    QDateEdit* edDate_[2];
    QTimeEdit* edTime_[2];
    QLineEdit* edText_;
    QPushButton* btnOk_;
    QPushButton* btnClear_;
    QPushButton* btnCancel_;
    bool filling_ = false;
};

// Edits a typed column filter given as its stored values (one entry "op|v1|v2", or none): true
// when the user confirmed, and then `values` holds the new condition (none when turned off).
bool EditTypedFilter(const QString& typeName, int decimals, int kind, const QString& proposedText, QStringList& values);
