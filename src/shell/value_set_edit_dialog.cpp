/*
 * Lets the user choose which candidate values of one kind the chosen boards' list keeps, and which
 * of them is the preset. The constructor copies the manager's common list, exclude flag and
 * preset, and reads the candidates once. Each button, and activating a row, changes only that copy
 * and then calls Refresh, which rebuilds both lists, the stack page, the preset box and the
 * completer's choices. A typed preset is matched through TakeTypedDefault on Enter, on leaving the
 * box and on OK. ExecuteValueSetEditDlg runs the dialog modally and hands the copy to the
 * manager's Commit only after OK.
 */
#include "shell/value_set_edit_dialog.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "views/controls/lookup_combo.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Group under which every caption and hint of this dialog is looked up, apart from the kind's
// caption.
const QString kGroup = QStringLiteral("ValueSetEdit");

QString Text(const char* key, const char* english) {
    return GetText(kGroup, QString::fromLatin1(key), QString::fromUtf8(english));
}

// Both lists allow many highlighted rows, so one click can move several values, and they never
// edit in place because their texts are the copy's keys.
QListWidget* NewList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// With autoDefault off, a focused move button never becomes the default, so Enter isn't taken by
// whichever button last had focus.
QPushButton* NewButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The copy, flag and preset are read once here, and nothing in the dialog writes to the manager.
TdlgValueSetEdit::TdlgValueSetEdit(TValueSetsManager& manager, QWidget* parent)
    : TfrmBasic(parent), manager_(manager), kind_(manager.CurrentKind()), copy_(manager.CommonList()),
      exclude_(manager.CommonExcludeFlag()), defaultValue_(manager.CommonDefault()),
      available_(NewList(QStringLiteral("lbAvailable"), this)), selected_(NewList(QStringLiteral("lbSelected"), this)),
      selectedStack_(new QStackedWidget(this)), allPrompt_(new QLabel(this)), default_(new TRavoLookupCombo(this)),
      completer_(new QCompleter(this)), choices_(new QStringListModel(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QStringList names;
    // Board names for the title, in the manager's order, using the code when the name is empty;
    // boards "A" named "Main" and "B" without a name give "Main, B".
    for (const TVSBoard& board : manager_.Boards())
        if (manager_.SelectedBoards().contains(board.Code)) names << (board.Name.isEmpty() ? board.Code : board.Name);
    boardNames_ = names.join(QStringLiteral(", "));
    // Securities are read per board, so with no board chosen no lookup is opened and the
    // candidates stay empty; the other kinds are read even without boards.
    if (kind_ != vsSecs || !manager_.SelectedBoards().isEmpty()) {
        std::unique_ptr<TDBLookup> lookup = OpenValueSetLookup(kind_, manager_.SelectedBoards());
        candidates_ = LookupKeys(*lookup);
    }

    auto* availableCaption = new QLabel(this);
    availableCaption->setObjectName(QStringLiteral("lblAvailable"));
    availableCaption->setBuddy(available_);
    auto* selectedCaption = new QLabel(this);
    selectedCaption->setObjectName(QStringLiteral("lblSelected"));
    selectedCaption->setBuddy(selected_);
    allPrompt_->setObjectName(QStringLiteral("lblAll"));
    allPrompt_->setAlignment(Qt::AlignCenter);
    allPrompt_->setWordWrap(true);
    allPrompt_->setEnabled(false);
    allPrompt_->setFrameShape(QFrame::StyledPanel);
    // The selected list is page 0 and the all-records prompt is page 1; Refresh picks the prompt
    // while the copy's All() holds.
    selectedStack_->addWidget(selected_);
    selectedStack_->addWidget(allPrompt_);

    QPushButton* btnSelect = NewButton(QStringLiteral("btnSelect"), this);
    QPushButton* btnRemove = NewButton(QStringLiteral("btnRemove"), this);
    QPushButton* btnSelectAll = NewButton(QStringLiteral("btnSelectAll"), this);
    QPushButton* btnRemoveAll = NewButton(QStringLiteral("btnRemoveAll"), this);
    QPushButton* btnClear = NewButton(QStringLiteral("btnClear"), this);
    // When no row is highlighted, both buttons fall back to the current row (see ChosenTexts).
    connect(btnSelect, &QPushButton::clicked, this, [this] { Select(ChosenTexts(*available_)); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { Remove(ChosenTexts(*selected_)); });
    connect(btnSelectAll, &QPushButton::clicked, this, &TdlgValueSetEdit::SelectAll);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TdlgValueSetEdit::RemoveAll);
    connect(btnClear, &QPushButton::clicked, this, &TdlgValueSetEdit::ClearList);
    // Activating a row moves just that row to the other side.
    connect(available_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Select({item->text()}); });
    connect(selected_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Remove({item->text()}); });

    auto* defaultCaption = new QLabel(this);
    defaultCaption->setObjectName(QStringLiteral("lblDefault"));
    defaultCaption->setBuddy(default_);
    default_->setObjectName(QStringLiteral("cbDefault"));
    completer_->setModel(choices_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    default_->setCompleter(completer_);
    // The lookup button loads every current choice and clears the prefix, so the popup lists them
    // all unfiltered.
    connect(default_, &TRavoLookupCombo::ButtonClick, this, [this] {
        choices_->setStringList(DefaultChoices());
        completer_->setCompletionPrefix(QString());
        completer_->complete();
    });
    connect(default_, &TRavoLookupCombo::EnterPressed, this, &TdlgValueSetEdit::TakeTypedDefault);
    // While the popup is visible, leaving the edit only means the popup took focus; the pick then
    // arrives through activated, and taking the half-typed text here would override it.
    connect(default_, &QLineEdit::editingFinished, this, [this] {
        if (!completer_->popup()->isVisible()) TakeTypedDefault();
    });
    // A pick from the popup becomes the preset as it stands, without going through
    // ValueSetChoiceFor.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { SetDefaultValue(text); });
    QPushButton* btnDeleteDefault = NewButton(QStringLiteral("btnDeleteDefault"), this);
    btnDeleteDefault->setText(QStringLiteral("X"));
    // X empties the preset only; the list itself is untouched.
    connect(btnDeleteDefault, &QPushButton::clicked, this, [this] { SetDefaultValue(QString()); });

    QDialogButtonBox* buttons = NewOkCancelButtons(this);
    // Text typed but not yet confirmed with Enter is taken before accept, so typing a preset and
    // pressing OK keeps it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        TakeTypedDefault();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const int gap = Scale(6);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(gap);
    middle->addStretch(1);
    for (QPushButton* b : {btnSelect, btnRemove}) middle->addWidget(b);
    middle->addSpacing(Scale(10));
    for (QPushButton* b : {btnSelectAll, btnRemoveAll, btnClear}) middle->addWidget(b);
    middle->addStretch(1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scale(8));
    grid->setVerticalSpacing(Scale(3));
    grid->addWidget(availableCaption, 0, 0);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(selectedCaption, 0, 2);
    grid->addWidget(selectedStack_, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    auto* preset = new QHBoxLayout;
    preset->setSpacing(gap);
    preset->addStretch(1);
    preset->addWidget(defaultCaption);
    preset->addWidget(default_);
    preset->addWidget(btnDeleteDefault);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(8);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(gap);
    layout->addLayout(grid, 1);
    layout->addLayout(preset);
    layout->addWidget(buttons);
    // The X button's width follows the combo's height, so it scales with the font along with the
    // box.
    btnDeleteDefault->setFixedWidth(default_->sizeHint().height() + Scale(10));

    // Refresh fills the lists and preset before Initialize; the window then gets at least 560 by
    // 420 scaled pixels, or its size hint if larger.
    Refresh();
    Initialize();
    resize(std::max(Scale(560), sizeHint().width()), std::max(Scale(420), sizeHint().height()));
    CenterOnScreen(*this);
    available_->setFocus();
}

// Widgets are found by the object names set in the constructor, so a name here that matches no
// label or button leaves that caption unset. The title reads, for example, "Edit Data Set - <kind
// caption> - Main, B".
void TdlgValueSetEdit::Translate(bool) {
    setWindowTitle(Format(QStringLiteral("%s - %s - %s"),
                          {Text("Caption", "Edit Data Set"), ValueSetKindCaption(kind_), boardNames_}));
    const struct {
        const char* Name;
        const char* Key;
        const char* English;
    } captions[] = {
        {"lblAvailable", "Available.Caption", "A&vailable:"}, {"lblSelected", "Selected.Caption", "S&elected:"},
        {"lblAll", "AllRecords", "All available records"},    {"btnSelect", "Select.Caption", "&Select ->"},
        {"btnRemove", "Remove.Caption", "<- &Remove"},        {"btnSelectAll", "SelectAll.Caption", "Select &All"},
        {"btnRemoveAll", "RemoveAll.Caption", "Remove A&ll"}, {"btnClear", "Clear.Caption", "&Clear"},
        {"lblDefault", "Default.Caption", "&Default:"},
    };
    for (const auto& c : captions) {
        QWidget* widget = findChild<QWidget*>(QString::fromLatin1(c.Name));
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(Text(c.Key, c.English));
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            button->setText(Text(c.Key, c.English));
    }
    findChild<QPushButton*>(QStringLiteral("btnClear"))
        ->setToolTip(Text("Clear.Hint", "No narrowing: every record is offered"));
    findChild<QPushButton*>(QStringLiteral("btnDeleteDefault"))
        ->setToolTip(Text("DeleteDefault.Hint", "Delete the default"));
}

// Returns the highlighted rows in list order, or else only the current row; with neither it is
// empty, and Select and Remove then do nothing.
QStringList TdlgValueSetEdit::ChosenTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) texts << list.item(i)->text();
    if (texts.isEmpty() && list.currentItem()) texts << list.currentItem()->text();
    return texts;
}

// The current row of the available list survives the rebuild by index; with row 5 current among 7
// and rows 5 and 6 taken, 5 rows remain and the clamp puts the current row on 4, the last one.
void TdlgValueSetEdit::Select(const QStringList& values) {
    if (values.isEmpty()) return;
    const int row = available_->currentRow();
    for (const QString& value : values) copy_.Add(value);
    Refresh();
    // The keys' row stays where the taken ones were.
    if (available_->count() > 0) available_->setCurrentRow(std::clamp(row, 0, available_->count() - 1));
}

// Keeps the selected list's current row by index, clamped to the rows left, as Select does for the
// available list.
void TdlgValueSetEdit::Remove(const QStringList& values) {
    if (values.isEmpty()) return;
    const int row = selected_->currentRow();
    for (const QString& value : values) copy_.Remove(value);
    Refresh();
    if (selected_->count() > 0) selected_->setCurrentRow(std::clamp(row, 0, selected_->count() - 1));
}

// Takes the rows now shown, that is, the candidates not yet in the copy; with none shown, it
// returns without a Refresh.
void TdlgValueSetEdit::SelectAll() {
    QStringList values;
    for (int i = 0; i < available_->count(); ++i) values << available_->item(i)->text();
    if (values.isEmpty()) return;
    Select(values);
}

// Empties the copy through its own Clear and rebuilds; it is ClearList that sets All.
void TdlgValueSetEdit::RemoveAll() {
    copy_.Clear();
    Refresh();
}

// With All set, Refresh shows the all-records prompt instead of the list, keeps any preset, and
// DefaultChoices offers every candidate.
void TdlgValueSetEdit::ClearList() {
    copy_.SetAll(true);
    Refresh();
}

// Field and box are set together, so TakeTypedDefault then finds them equal and does nothing.
void TdlgValueSetEdit::SetDefaultValue(const QString& value) {
    defaultValue_ = value;
    default_->setText(value);
}

// Every candidate when the copy doesn't narrow (All, or no values), otherwise the copy's values as
// they stand, without checking them against the candidates.
QStringList TdlgValueSetEdit::DefaultChoices() const {
    return copy_.All() || copy_.Values().isEmpty() ? candidates_ : copy_.Values();
}

// Unchanged text does nothing and blank text drops the preset. Other text is matched against the
// current choices, and when ValueSetChoiceFor returns empty, the box goes back to the previous
// preset.
void TdlgValueSetEdit::TakeTypedDefault() {
    const QString typed = default_->text().trimmed();
    if (typed == defaultValue_) return;
    if (typed.isEmpty()) {
        defaultValue_.clear();
        return;
    }
    const QString found = ValueSetChoiceFor(DefaultChoices(), typed);
    SetDefaultValue(found.isEmpty() ? defaultValue_ : found);
}

// Rebuilds everything from candidates_ and copy_, so every action only has to change the copy and
// call this.
void TdlgValueSetEdit::Refresh() {
    available_->clear();
    for (const QString& value : candidates_)
        if (!copy_.Contains(value)) available_->addItem(value);
    selected_->clear();
    selected_->addItems(copy_.Values());
    selectedStack_->setCurrentWidget(copy_.All() ? static_cast<QWidget*>(allPrompt_) : selected_);
    // A preset the list no longer holds would be offered nowhere.
    if (!defaultValue_.isEmpty() && !copy_.All() && !copy_.Values().isEmpty() && !copy_.Contains(defaultValue_))
        defaultValue_.clear();
    // The box shows the preset, which may just have been dropped, and the completer's model is
    // refreshed so typing completes against the current choices.
    default_->setText(defaultValue_);
    choices_->setStringList(DefaultChoices());
}

// accepted turns true only after Commit has returned, so Cancel, or a failure inside the block,
// gives false.
bool ExecuteValueSetEditDlg(TValueSetsManager& manager, QWidget* parent) {
    bool accepted = false;
    Guarded(QStringLiteral("TVSNode.Edit error"), [&] {
        TdlgValueSetEdit dialog(manager, parent);
        if (dialog.exec() != QDialog::Accepted) return;
        manager.Commit(dialog.List(), dialog.Exclude(), dialog.DefaultValue());
        accepted = true;
    });
    return accepted;
}
