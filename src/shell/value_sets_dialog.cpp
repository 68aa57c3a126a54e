/*
 * Shows the data sets of every board: the boards on the left, one tab per value kind, and, for the
 * current kind, the common list and preset of the chosen boards. The dialog keeps no copy: board
 * selection, tab changes, clearing and preset changes go straight to TValueSetsManager, and
 * Refresh rebuilds the view when the manager's EventChanged reaches OnNotify, and after
 * translation. syncing_ marks changes the dialog makes to its own widgets, so that their signals
 * don't echo back into the manager. TBoardDelegate and StateIcon draw each board's and each kind's
 * state, and Edit opens the value set editor on the chosen boards.
 */
#include "shell/value_sets_dialog.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/value_sets.h"
#include "shell/value_set_edit_dialog.h"
#include "views/controls/lookup_combo.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Group under which the dialog's captions and hints are looked up.
const QString kGroup = QStringLiteral("ValueSets");

QString Text(const char* key, const char* english) {
    return GetText(kGroup, QString::fromLatin1(key), QString::fromUtf8(english));
}

// Prompt texts come from a second group; each CR-LF pair becomes a single LF so the label breaks
// once per line.
QString Const(const char* key, const char* english) {
    return GetText(QStringLiteral("ValueSetConsts"), QString::fromLatin1(key), QString::fromUtf8(english))
        .replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// 0 nothing set, 1 set for some of the chosen boards, 2 for all of them.
QIcon StateIcon(const QWidget& widget, int state) {
    // The image is 12 scaled pixels square, drawn at the device ratio so it stays sharp on
    // high-DPI screens. State 0 leaves it transparent but still sized, so every tab keeps the same
    // icon space.
    const int side = ScalePixels(widget, 12);
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (state > 0) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1.5 inset keeps the 1.2 pen stroke inside the pixmap.
        const QRectF box(1.5, 1.5, side - 3, side - 3);
        const QColor green(0, 140, 60);
        painter.setPen(QPen(green, 1.2));
        painter.setBrush(state == 2 ? QBrush(green) : QBrush(Qt::white));
        painter.drawEllipse(box);
        if (state == 1) {
            painter.setBrush(green);
            // Angles are in sixteenths of a degree: starting at 90 degrees (the top) and sweeping
            // 180 degrees counterclockwise fills the left half, the half-full circle for "some of
            // the boards".
            painter.drawPie(box, 90 * 16, 180 * 16);
        }
    }
    return QIcon(pixmap);
}

// A board's row: its name, grayed while it has no preset of any kind, and "Yes" at the right
// while its list of the current kind narrows anything.
class TBoardDelegate : public QStyledItemDelegate {
public:
    // The manager is read at each paint, so rows follow its changes once the viewport repaints,
    // which Refresh asks for.
    TBoardDelegate(QListWidget* view, TValueSetsManager& manager)
        : QStyledItemDelegate(view), view_(view), manager_(manager) {}

    // Each row is widened by the mark's text width plus 12 scaled pixels, and is at least one text
    // line plus 4 scaled pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int mark = view_->fontMetrics().horizontalAdvance(Yes()) + ScalePixels(*view_, 12);
        return QSize(size.width() + mark,
                     std::max(size.height(), view_->fontMetrics().height() + ScalePixels(*view_, 4)));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString code = index.data(TdlgValueSets::CodeRole).toString();
        const bool selected = option.state & QStyle::State_Selected;
        QStyleOptionViewItem opt = option;
        // Only unselected rows are grayed, so a selected row keeps the highlight's text colour.
        if (!manager_.BoardHasDefault(code) && !selected)
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Disabled, QPalette::Text));
        // Room kept for the mark: its text width plus 8 scaled pixels.
        const int mark = view_->fontMetrics().horizontalAdvance(Yes()) + ScalePixels(*view_, 8);
        const TVSSet* set = manager_.Set(manager_.CurrentKind());
        const TVSList* list = set ? set->FindList(code) : nullptr;
        // A board with no list for the current kind, or with a list whose All() holds, counts as
        // not narrowed and gets no mark.
        const bool narrowed = list && !list->IDs.All();
        if (narrowed) {
            // The name gives way to the mark; the highlight still spans the row.
            QStyleOptionViewItem panel = opt;
            initStyleOption(&panel, index);
            view_->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, view_);
            opt.rect.setRight(opt.rect.right() - mark);
        }
        QStyledItemDelegate::paint(painter, opt, index);
        if (!narrowed) return;
        painter->save();
        // Blue on plain rows, the highlighted text colour on selected rows, so the mark stays
        // readable on the highlight.
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(0, 0, 255));
        // The mark sits at the right of the full row, 4 scaled pixels in from its edge and
        // vertically centred.
        const QRect text = option.rect.adjusted(0, 0, -ScalePixels(*view_, 4), 0);
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, Yes());
        painter->restore();
    }

private:
    static QString Yes() { return Text("HasSet", "Yes"); }
    QListWidget* view_;
    TValueSetsManager& manager_;
};

}  // namespace

// Builds and wires the widgets, subscribes to the manager, then aligns the tab with the manager's
// kind under syncing_ so that this alignment doesn't call SetKind back.
TdlgValueSets::TdlgValueSets(TValueSetsManager& manager, QWidget* parent)
    : TfrmBasic(parent), manager_(manager), boardsCaption_(new QLabel(this)), boards_(new QListWidget(this)),
      tabs_(new QTabBar(this)), selectedCaption_(new QLabel(this)), valuesStack_(new QStackedWidget(this)),
      values_(new QListWidget(this)), prompt_(new QLabel(this)), btnEdit_(new QPushButton(this)),
      btnClear_(new QToolButton(this)), clearMenu_(new QMenu(this)), clearForBoard_(clearMenu_->addAction(QString())),
      clearAll_(clearMenu_->addAction(QString())), defaultCaption_(new QLabel(this)),
      default_(new TRavoLookupCombo(this)), btnDeleteDefault_(new QPushButton(this)), completer_(new QCompleter(this)),
      choices_(new QStringListModel(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    boards_->setObjectName(QStringLiteral("lbBoards"));
    tabs_->setObjectName(QStringLiteral("tcKinds"));
    selectedCaption_->setObjectName(QStringLiteral("lblSelected"));
    values_->setObjectName(QStringLiteral("lbValues"));
    prompt_->setObjectName(QStringLiteral("lblPrompt"));
    btnEdit_->setObjectName(QStringLiteral("btnEdit"));
    btnClear_->setObjectName(QStringLiteral("btnClear"));
    default_->setObjectName(QStringLiteral("cbDefault"));
    btnDeleteDefault_->setObjectName(QStringLiteral("btnDeleteDefault"));

    boardsCaption_->setBuddy(boards_);
    boards_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate is parented to the list and reads the same manager.
    boards_->setItemDelegate(new TBoardDelegate(boards_, manager_));
    boards_->setUniformItemSizes(true);
    // The list is filled before the selection signal is connected, and FillBoards also sets
    // syncing_, so the initial selection isn't written back to the manager.
    FillBoards();
    connect(boards_, &QListWidget::itemSelectionChanged, this, &TdlgValueSets::BoardsChanged);

    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // Tab index and kind number are the same, which Translate, RefreshTabImages and the
    // currentChanged handler rely on.
    for (int kind = 0; kind < ValueSetKindCount; ++kind) tabs_->addTab(QString());
    tabs_->setUsesScrollButtons(false);
    // QTabBar reports -1 when it has no current tab; syncing_ skips the changes made by Refresh
    // and the constructor.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int kind) {
        if (!syncing_ && kind >= 0)
            Guarded(QStringLiteral("TdlgValueSets.SetKind error"), [&] { manager_.SetKind(kind); });
    });

    values_->setSelectionMode(QAbstractItemView::SingleSelection);
    values_->setUniformItemSizes(true);
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->setWordWrap(true);
    prompt_->setEnabled(false);  // gray, as a hint
    prompt_->setFrameShape(QFrame::StyledPanel);
    valuesStack_->addWidget(values_);
    valuesStack_->addWidget(prompt_);
    selectedCaption_->setBuddy(values_);

    btnEdit_->setAutoDefault(false);
    connect(btnEdit_, &QPushButton::clicked, this, &TdlgValueSets::Edit);
    // Clicking the button itself runs Clear; its arrow opens the menu with the per-board and the
    // all-boards variants.
    btnClear_->setPopupMode(QToolButton::MenuButtonPopup);
    btnClear_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnClear_->setMenu(clearMenu_);
    // The filter adds opening the menu with the Down key.
    btnClear_->installEventFilter(this);
    clearForBoard_->setObjectName(QStringLiteral("actClearForBoard"));
    clearAll_->setObjectName(QStringLiteral("actClearAll"));
    connect(btnClear_, &QToolButton::clicked, this,
            [this] { Guarded(QStringLiteral("TdlgValueSets.Clear error"), [&] { manager_.Clear(); }); });
    connect(clearForBoard_, &QAction::triggered, this, [this] {
        Guarded(QStringLiteral("TdlgValueSets.ClearForBoard error"), [&] { manager_.ClearForBoard(); });
    });
    connect(clearAll_, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("TdlgValueSets.ClearAll error"), [&] { manager_.ClearAll(); }); });

    defaultCaption_->setBuddy(default_);
    completer_->setModel(choices_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    default_->setCompleter(completer_);
    // The filter loads the choices on focus-in and takes the typed preset on focus-out.
    default_->installEventFilter(this);
    connect(default_, &TRavoLookupCombo::ButtonClick, this, &TdlgValueSets::OpenDefaultList);
    connect(default_, &TRavoLookupCombo::EnterPressed, this, &TdlgValueSets::TakeTypedDefault);
    // A popup pick goes through the same matching and manager call as typed text.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        default_->setText(text);
        TakeTypedDefault();
    });
    btnDeleteDefault_->setAutoDefault(false);
    connect(btnDeleteDefault_, &QPushButton::clicked, this, [this] {
        Guarded(QStringLiteral("TdlgValueSets.DeleteDefault error"), [&] { manager_.DeleteDefault(); });
    });

    QDialogButtonBox* buttons = NewOkCancelButtons(this);
    // A typed but unconfirmed preset is taken before accept, so typing one and pressing OK keeps
    // it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        TakeTypedDefault();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const int gap = Scale(6);
    auto* left = new QVBoxLayout;
    left->setSpacing(Scale(3));
    left->addWidget(boardsCaption_);
    left->addWidget(boards_, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(gap);
    actions->addWidget(btnEdit_);
    actions->addWidget(btnClear_);
    actions->addStretch(1);
    auto* preset = new QHBoxLayout;
    preset->setSpacing(gap);
    preset->addWidget(defaultCaption_);
    preset->addWidget(default_, 1);
    preset->addWidget(btnDeleteDefault_);
    auto* right = new QVBoxLayout;
    right->setSpacing(Scale(3));
    right->addWidget(tabs_);
    right->addWidget(selectedCaption_);
    right->addWidget(valuesStack_, 1);
    right->addLayout(actions);
    right->addSpacing(Scale(4));
    right->addLayout(preset);

    auto* body = new QHBoxLayout;
    body->setSpacing(Scale(10));
    // Boards take two parts of the width and the right side three.
    body->addLayout(left, 2);
    body->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(8);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(gap);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // Paired with the Unsubscribe in the destructor; from here on, every EventChanged reaches
    // OnNotify and Refresh.
    Subscribe(&manager_.Publisher(), TValueSetsManager::EventChanged);
    syncing_ = true;
    tabs_->setCurrentIndex(manager_.CurrentKind());
    syncing_ = false;
    // After Initialize the window gets at least 640 by 440 scaled pixels, or its size hint if
    // larger.
    Initialize();
    resize(std::max(Scale(640), sizeHint().width()), std::max(Scale(440), sizeHint().height()));
    CenterOnScreen(*this);
    boards_->setFocus();
}

// Drops the same subscription the constructor made, so no notification reaches a destroyed dialog.
TdlgValueSets::~TdlgValueSets() { Unsubscribe(&manager_.Publisher(), TValueSetsManager::EventChanged); }

// Refresh runs last because the selected caption and the prompts come from translated texts.
void TdlgValueSets::Translate(bool) {
    setWindowTitle(Text("Caption", "Data Sets"));
    boardsCaption_->setText(Text("Boards.Caption", "&Boards:"));
    btnEdit_->setText(Text("Edit.Caption", "&Edit..."));
    btnClear_->setText(Text("Clear.Caption", "&Clear"));
    clearForBoard_->setText(Text("ClearForBoard.Caption", "Clear for &Board"));
    clearAll_->setText(Text("ClearAll.Caption", "Clear &All"));
    defaultCaption_->setText(Text("Default.Caption", "&Default:"));
    btnDeleteDefault_->setText(Text("DeleteDefault.Caption", "De&lete"));
    for (int kind = 0; kind < ValueSetKindCount; ++kind) tabs_->setTabText(kind, ValueSetKindCaption(kind));
    Refresh();
    // Every kind's caption in sight, with its state's image: no scrolling tabs.
    tabs_->setMinimumWidth(0);
    tabs_->setMinimumWidth(tabs_->sizeHint().width());
}

// Each item carries its board's code in CodeRole, shows the name or the code when the name is
// empty, and has the code as its tooltip; selection comes from the board's Selected flag.
void TdlgValueSets::FillBoards() {
    syncing_ = true;
    boards_->clear();
    for (const TVSBoard& board : manager_.Boards()) {
        auto* item = new QListWidgetItem(board.Name.isEmpty() ? board.Code : board.Name, boards_);
        item->setData(CodeRole, board.Code);
        item->setToolTip(board.Code);
        item->setSelected(board.Selected);
    }
    // NoUpdate moves the current row without touching the selection the items just received.
    if (boards_->count() > 0) boards_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

// Selects the given codes as one batch: syncing_ keeps BoardsChanged from running per item, then
// one call writes the whole selection and has the manager refresh once.
void TdlgValueSets::SelectBoards(const QStringList& codes) {
    syncing_ = true;
    boards_->clearSelection();
    for (int i = 0; i < boards_->count(); ++i)
        if (codes.contains(boards_->item(i)->data(CodeRole).toString())) boards_->item(i)->setSelected(true);
    syncing_ = false;
    BoardsChanged();
}

// Goes through currentChanged without syncing_, so the manager's SetKind is called.
void TdlgValueSets::SetKind(int kind) { tabs_->setCurrentIndex(kind); }

// Rewrites every board's Selected flag from the list; boards in the manager sharing a code with a
// selected item are all marked. The view itself changes only through the manager's notification.
void TdlgValueSets::BoardsChanged() {
    if (syncing_) return;
    for (TVSBoard& board : manager_.Boards()) board.Selected = false;
    for (QListWidgetItem* item : boards_->selectedItems())
        for (TVSBoard& board : manager_.Boards())
            if (board.Code == item->data(CodeRole).toString()) board.Selected = true;
    Guarded(QStringLiteral("TdlgValueSets.RefreshSelection error"), [&] { manager_.RefreshSelection(); });
}

// Only EventChanged matters here; the event's argument is ignored.
void TdlgValueSets::OnNotify(int32_t eventId, intptr_t) {
    if (eventId == TValueSetsManager::EventChanged) Refresh();
}

// Rebuilds the whole view from the manager; the tab is aligned under syncing_ so that this doesn't
// call SetKind back.
void TdlgValueSets::Refresh() {
    const QStringList selected = manager_.SelectedBoards();
    const int kind = manager_.CurrentKind();
    if (tabs_->currentIndex() != kind) {
        syncing_ = true;
        tabs_->setCurrentIndex(kind);
        syncing_ = false;
    }
    // Three chosen boards give, for example, "Selected (common for 3 boards):".
    selectedCaption_->setText(selected.size() > 1 ? Format(Const("MultiSelected", "Selected (common for %d boards):"),
                                                           {QString::number(selected.size())})
                                                  : Text("SelectedValues.Caption", "Selected:"));
    const TVSIDs& common = manager_.CommonList();
    values_->clear();
    // No board chosen gives one prompt, a common list without narrowing gives another, and only a
    // narrowing list shows its values.
    if (selected.isEmpty()) {
        prompt_->setText(Const("NoSelBoardPrompt", "\r\nSelect board(s) first"));
        valuesStack_->setCurrentWidget(prompt_);
    } else if (common.All()) {
        prompt_->setText(Const("NoSetPrompt",
                               "Data set for the board(s) is not configured\r\nAll available records will "
                               "be shown\r\n\r\nClick \"Edit\" button to shoose records"));
        valuesStack_->setCurrentWidget(prompt_);
    } else {
        values_->addItems(common.Values());
        valuesStack_->setCurrentWidget(values_);
    }
    const bool any = !selected.isEmpty();
    // Securities are read per board, so they can be edited for one board only; other kinds can be
    // edited for any number of boards from one up.
    btnEdit_->setEnabled(any && (kind != vsSecs || selected.size() == 1));
    btnClear_->setEnabled(any);
    default_->setEnabled(any);
    // Only a focused box that already shows the common preset is left as it is; any other text,
    // typed or not, is replaced.
    if (!default_->hasFocus() || default_->text() != manager_.CommonDefault())
        default_->setText(manager_.CommonDefault());
    btnDeleteDefault_->setEnabled(any && !manager_.CommonDefault().isEmpty());
    RefreshTabImages();
    // Repaints the boards so the delegate's graying and marks follow the manager.
    boards_->viewport()->update();
}

// One try covers all tabs: the first KindState that throws stops the loop, so later tabs keep
// their old images, and the error is logged and shown once.
void TdlgValueSets::RefreshTabImages() {
    try {
        for (int kind = 0; kind < ValueSetKindCount; ++kind)
            tabs_->setTabIcon(kind, StateIcon(*this, manager_.KindState(kind)));
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("TdlgValueSets.RefreshTabImages error: ") + ExceptionMessage(e);
        Log(text, llError);
        ShowError(text);
    }
}

// Candidates are cached under a key of the kind and, for securities only, the chosen codes joined
// by "|"; for a kind k other than securities the key is "k|" whatever boards are chosen, so
// changing boards reads nothing again.
QStringList TdlgValueSets::DefaultChoices() {
    const int kind = manager_.CurrentKind();
    const QStringList boards = manager_.SelectedBoards();
    // Only the securities depend on the boards.
    const QString key =
        QString::number(kind) + QLatin1Char('|') + (kind == vsSecs ? boards.join(QLatin1Char('|')) : QString());
    // Only the last key is kept, so switching back and forth between two board choices for
    // securities opens a lookup each time.
    if (key != choicesKey_) {
        choicesKey_ = key;
        candidates_.clear();
        if (kind != vsSecs || !boards.isEmpty()) {
            std::unique_ptr<TDBLookup> lookup = OpenValueSetLookup(kind, boards);
            candidates_ = LookupKeys(*lookup);
        }
    }
    const TVSIDs& common = manager_.CommonList();
    // A narrowing list yields its values that are also candidates, in list order; list X, Y, Z
    // with candidates holding X and Z gives X, Z.
    if (common.All() || common.Values().isEmpty()) return candidates_;
    QStringList result;
    for (const QString& value : common.Values())
        if (candidates_.contains(value)) result << value;
    return result;
}

// Loads fresh choices and clears the prefix, so the popup lists all of them.
void TdlgValueSets::OpenDefaultList() {
    choices_->setStringList(DefaultChoices());
    completer_->setCompletionPrefix(QString());
    completer_->complete();
}

// A disabled box means no board is chosen, so nothing is taken. Blank or unmatched text only puts
// the current preset back in the box; deleting the preset is left to its button. A match is handed
// to the manager's SetDefault.
void TdlgValueSets::TakeTypedDefault() {
    if (!default_->isEnabled()) return;
    const QString typed = default_->text().trimmed();
    if (typed == manager_.CommonDefault()) return;
    if (typed.isEmpty()) {
        default_->setText(manager_.CommonDefault());
        return;
    }
    const QString found = ValueSetChoiceFor(DefaultChoices(), typed);
    if (found.isEmpty()) {
        default_->setText(manager_.CommonDefault());
        return;
    }
    Guarded(QStringLiteral("TdlgValueSets.SetDefault error"), [&] { manager_.SetDefault(found); });
}

// Checks the condition Refresh set for the button, for callers other than the button.
// RefreshSelection runs after the editor whether it ended with OK or Cancel.
void TdlgValueSets::Edit() {
    if (!btnEdit_->isEnabled()) return;
    ExecuteValueSetEditDlg(manager_, this);
    Guarded(QStringLiteral("TdlgValueSets.RefreshSelection error"), [&] { manager_.RefreshSelection(); });
}

// Focus-in loads the completer so typing completes against the current choices. Focus-out is
// skipped while the popup is visible, since the focus moved into the popup and the pick will come
// through activated.
bool TdlgValueSets::eventFilter(QObject* watched, QEvent* event) {
    if (watched == default_ && event->type() == QEvent::FocusIn) {
        choices_->setStringList(DefaultChoices());
    } else if (watched == default_ && event->type() == QEvent::FocusOut) {
        if (!completer_->popup()->isVisible()) TakeTypedDefault();
    } else if (watched == btnClear_ && event->type() == QEvent::KeyPress) {
        // The clear button's menu from the keyboard.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down opens the menu and is consumed; other keys reach the button as usual.
        if (key->key() == Qt::Key_Down) {
            btnClear_->showMenu();
            return true;
        }
    }
    return TfrmBasic::eventFilter(watched, event);
}

// True on OK; the changes were already passed to the manager while the dialog was open.
bool ExecuteValueSetsDlg(TValueSetsManager& manager, QWidget* parent) {
    TdlgValueSets dialog(manager, parent);
    return dialog.exec() == QDialog::Accepted;
}
