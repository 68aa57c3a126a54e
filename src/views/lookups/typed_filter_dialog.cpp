/*
 * Edits one typed column filter through a TColumnFilterModel: a condition combo box, a text box,
 * and for each of two value rows a number, date and time editor sharing one grid cell. Every
 * editor hands its change to the model at once, except while filling_ is set, which Rebuild raises
 * so that loading the model's filter into the widgets does not echo back into the model. The
 * model's rebuild and state events call Rebuild and ShowState. ShowState leaves visible only the
 * editors of the filter's effective kind. EditTypedFilter wraps the stored values in a scalar
 * filter, runs the dialog centred on the primary screen and reads the filter's text back.
 */
#include "views/lookups/typed_filter_dialog.h"

#include "core/format.h"
#include "core/translator.h"
#include "tables/column_filter_model.h"
#include "tables/scalar_filter.h"
#include "tables/trd_field.h"
#include "views/controls/number_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QString Text(const char* group, const char* key, const char* english) {
    return GetText(QString::fromLatin1(group), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Rebuild applies this to both number editors: "INTEGER" gives 0 decimals, "PRICE" 4, any other
// type name 2.
int EditorDecimals(const QString& typeName) {
    if (typeName == QLatin1String("INTEGER")) return 0;
    if (typeName == QLatin1String("PRICE")) return 4;
    return 2;
}

}  // namespace

TdlgTypedFilter::TdlgTypedFilter(TColumnFilterModel& model, QWidget* parent)
    : TfrmBasic(parent), model_(model), cbCondition_(new QComboBox(this)), edText_(new QLineEdit(this)),
      btnOk_(new QPushButton(this)), btnClear_(new QPushButton(this)), btnCancel_(new QPushButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("dlgTypedFilter"));
    cbCondition_->setObjectName(QStringLiteral("cbCondition"));
    edText_->setObjectName(QStringLiteral("edText"));
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnClear_->setObjectName(QStringLiteral("btnClear"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scale(6));
    grid->setVerticalSpacing(Scale(3));
    grid->addWidget(cbCondition_, 0, 0);
    grid->addWidget(edText_, 0, 1);
    // The widest number the editors are sized for; its width in the dialog's font plus a scaled
    // margin becomes their minimum width.
    const QString digits = QStringLiteral("-000 000 000.0000");
    // Row 0 holds the first value and row 1 the second. The number, date and time editors of a row
    // all sit in cell (i, 1), and cell (0, 1) also holds the text box, so ShowState must leave at
    // most one of them visible.
    for (int i = 0; i < 2; ++i) {
        edNumber_[i] = new TRavoNumberEdit(this);
        edNumber_[i]->setObjectName(QStringLiteral("edNumber%1").arg(i + 1));
        edNumber_[i]->SetMinValue(-9999999999999999);
        edNumber_[i]->SetMaxValue(9999999999999999);
        edNumber_[i]->SetMaxLength(0);
        edNumber_[i]->SetVarType(TRavoCustomNumberEdit::vtFloat);
        edNumber_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edNumber_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(digits) + Scale(24));
        edDate_[i] = new QDateEdit(this);
        edDate_[i]->setObjectName(QStringLiteral("edDate%1").arg(i + 1));
        edDate_[i]->setCalendarPopup(true);
        edDate_[i]->setDisplayFormat(DateForm());
        edTime_[i] = new QTimeEdit(this);
        edTime_[i]->setObjectName(QStringLiteral("edTime%1").arg(i + 1));
        edTime_[i]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        grid->addWidget(edNumber_[i], i, 1);
        grid->addWidget(edDate_[i], i, 1);
        grid->addWidget(edTime_[i], i, 1);
        // Sends an edited value to Value1 or Value2 by row, and drops it while Rebuild is filling
        // the editors.
        const auto value = [this, i](const QVariant& v) {
            if (filling_) return;
            if (i == 0)
                model_.SetValue1(v);
            else
                model_.SetValue2(v);
        };
        connect(edNumber_[i], &TRavoNumberEdit::ChangeValue, this, [this, i, value] {
            QVariant v = edNumber_[i]->GetValue();
            // With zero decimals the value goes to the model as a 64-bit integer rounded from the
            // double, so 12.6 becomes 13; a null value passes unchanged.
            if (!v.isNull() && edNumber_[i]->Decimals() == 0) v = qlonglong(qRound64(v.toDouble()));
            value(v);
        });
        connect(edDate_[i], &QDateEdit::dateChanged, this, [value](const QDate& d) { value(d); });
        connect(edTime_[i], &QTimeEdit::timeChanged, this, [value](const QTime& t) { value(t); });
    }
    grid->setColumnStretch(1, 1);
    connect(edText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_) model_.SetValue1(text);
    });
    // Clearing the combo box in Rebuild reports index -1, which has no item data and is skipped.
    connect(cbCondition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0) model_.SetOperator(cbCondition_->itemData(index).toInt());
    });

    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Clear empties the model's condition and closes as accepted, so EditTypedFilter returns true
    // and reads whatever text the filter then gives.
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        model_.Clear();
        accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClear_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(8);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(8));
    root->addLayout(grid);
    root->addLayout(buttons);
    // The dialog takes the layout's size hint as its fixed size, so showing or hiding the second
    // row or the text box resizes it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Subscribes before the first Rebuild and ShowState, then fills the widgets from the model's
    // current filter.
    Subscribe(&model_.Publisher(), TColumnFilterModel::EventRebuild);
    Subscribe(&model_.Publisher(), TColumnFilterModel::EventState);
    Rebuild();
    ShowState();
    Initialize();
}

TdlgTypedFilter::~TdlgTypedFilter() = default;

void TdlgTypedFilter::Translate(bool) {
    setWindowTitle(Text("FilterBuilder", "Caption", "Filter"));
    btnOk_->setText(Text("Base", "Ok.Caption", "OK"));
    btnCancel_->setText(Text("BooleanEditor", "InputN.Caption", "Cancel"));
    btnClear_->setText(Text("LookupPopup", "ClearFilter.Caption", "Clear"));
    btnClear_->setToolTip(Text("LookupPopup", "Clear.Hint", "Turn off column filter"));
    // The operators' captions are the model's.
    if (model_.Filter()) Rebuild();
}

void TdlgTypedFilter::OnNotify(int32_t eventId, intptr_t) {
    if (eventId == TColumnFilterModel::EventRebuild)
        Rebuild();
    else if (eventId == TColumnFilterModel::EventState)
        ShowState();
}

// Does nothing without a filter. Otherwise it refills the operators and loads the values into the
// editors of the filter's kind. A date or time that is not valid leaves its editor as it was.
void TdlgTypedFilter::Rebuild() {
    const TScalarFilter* filter = model_.Filter();
    if (!filter) return;
    filling_ = true;
    cbCondition_->clear();
    int current = 0;
    for (const auto& [caption, code] : model_.Operators()) {
        // The count before addItem is the index this item receives. When no code matches, current
        // stays 0 and the first operator is selected.
        if (code == filter->Operator) current = cbCondition_->count();
        cbCondition_->addItem(caption, code);
    }
    cbCondition_->setCurrentIndex(current);
    const QVariant values[2] = {filter->Value1, filter->Value2};
    for (int i = 0; i < 2; ++i) {
        edNumber_[i]->SetDecimals(EditorDecimals(filter->TypeName));
        if (filter->Kind == fkNumber) edNumber_[i]->SetValue(values[i]);
        if (filter->Kind == fkDate && values[i].toDate().isValid()) edDate_[i]->setDate(values[i].toDate());
        if (filter->Kind == fkTime && values[i].toTime().isValid()) edTime_[i]->setTime(values[i].toTime());
    }
    if (filter->Kind == fkString) edText_->setText(filter->Value1.toString());
    filling_ = false;
    // The operator shown is the one in force (the first one offered when it is not).
    if (!model_.Offers(filter->Operator) && cbCondition_->count() > 0)
        model_.SetOperator(cbCondition_->itemData(0).toInt());
}

// Without a filter the kind is 0, which matches no editor, so all of them are hidden. The second
// row appears only for opBW. OK is enabled only when the model can apply the condition.
void TdlgTypedFilter::ShowState() {
    const TScalarFilter* filter = model_.Filter();
    const int kind = filter ? filter->EffectiveKind() : 0;
    const bool between = filter && filter->Operator == opBW;
    for (int i = 0; i < 2; ++i) {
        const bool row = i == 0 || between;
        edNumber_[i]->setVisible(row && kind == fkNumber);
        edDate_[i]->setVisible(row && kind == fkDate);
        edTime_[i]->setVisible(row && kind == fkTime);
    }
    edText_->setVisible(kind == fkString);
    btnOk_->setEnabled(model_.CanApply());
}

bool EditTypedFilter(const QString& typeName, int decimals, int kind, const QString& proposedText,
                     QStringList& values) {
    TScalarFilter filter(kind);
    filter.TypeName = typeName;
    filter.Decimals = decimals;
    // An empty list gives values.value(0) an empty string, which starts the filter with no
    // condition.
    filter.SetText(values.value(0));
    TColumnFilterModel model(proposedText);
    model.SetFilter(&filter);
    TdlgTypedFilter dialog(model, QApplication::activeWindow());
    // adjustSize runs first so that frameGeometry has its final size before the frame is centred
    // on the screen's available area.
    dialog.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    // Cancel or closing the window returns false and leaves values untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString text = filter.Text();
    values.clear();
    // An empty text leaves values empty, which is the filter turned off; otherwise values holds
    // the single stored entry.
    if (!text.isEmpty()) values << text;
    return true;
}
