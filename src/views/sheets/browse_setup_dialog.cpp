/*
 * A modal properties dialog over a TBrowseSetup. The Appearance page maps its controls to the
 * setup's options, and the Columns page shows the setup's entries through TBSFieldsItemModel, with
 * dragging and four move buttons. Controls write only into the setup, never into the window. The
 * setup's EventState comes back through OnNotify, which reloads the list, keeps the focused entry
 * and refreshes which buttons are enabled. OK and Apply call the setup's Apply, and Cancel closes
 * without applying. ExecuteBrowseSetup runs the dialog over a setup on its stack and reports
 * whether any Apply took effect.
 */
#include "views/sheets/browse_setup_dialog.h"

#include "core/translator.h"
#include "tables/trd_table.h"
#include "views/sheets/browse_setup.h"
#include "views/sheets/browse_setup_items.h"
#include "views/sheets/table_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks up translated text by group and key, with the English text as the fallback.
QString Text(const char* group, const char* key, const char* english) {
    return GetText(QString::fromLatin1(group), QString::fromLatin1(key), QString::fromLatin1(english));
}

struct TMoveButton {
    const char* Name;
    const char* Key;
    const char* English;
    QStyle::StandardPixmap Icon;
};

// The order matches the indices of btnMove_, which the click handlers and ShowState rely on: 0
// top, 1 up, 2 down, 3 bottom.
const TMoveButton kMoves[4] = {
    {"btnTop", "MoveTop.Hint", "Move to the top", QStyle::SP_MediaSkipBackward},
    {"btnUp", "MoveUp.Hint", "Move up", QStyle::SP_ArrowUp},
    {"btnDown", "MoveDown.Hint", "Move down", QStyle::SP_ArrowDown},
    {"btnBottom", "MoveBottom.Hint", "Move to the bottom", QStyle::SP_MediaSkipForward},
};

}  // namespace

TdlgBrowseSetup::TdlgBrowseSetup(TBrowseSetup& setup, int page, QWidget* parent)
    : TfrmBasic(parent), setup_(setup), items_(new TBSFieldsItemModel(setup, this)), pages_(new QTabWidget(this)),
      grpTitle_(new QGroupBox(this)), rbTop_(new QRadioButton(grpTitle_)), rbLeft_(new QRadioButton(grpTitle_)),
      grpHeaders_(new QGroupBox(this)), cbHeaderShow_(new QCheckBox(grpHeaders_)),
      cbFitWidth_(new QCheckBox(grpHeaders_)), lvFields_(new QTableView(this)), btnUseAll_(new QPushButton(this)),
      btnDelAll_(new QPushButton(this)), btnOk_(new QPushButton(this)), btnApply_(new QPushButton(this)),
      btnCancel_(new QPushButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("dlgBrowseSetup"));
    pages_->setObjectName(QStringLiteral("pcPages"));
    grpTitle_->setObjectName(QStringLiteral("Title"));
    rbTop_->setObjectName(QStringLiteral("TitleTop"));
    rbLeft_->setObjectName(QStringLiteral("TitleLeft"));
    grpHeaders_->setObjectName(QStringLiteral("Headers"));
    cbHeaderShow_->setObjectName(QStringLiteral("HeaderShow"));
    cbFitWidth_->setObjectName(QStringLiteral("FitWidth"));
    lvFields_->setObjectName(QStringLiteral("lvFields"));
    btnUseAll_->setObjectName(QStringLiteral("UseAll"));
    btnDelAll_->setObjectName(QStringLiteral("DelAll"));
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnApply_->setObjectName(QStringLiteral("btnApply"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    // Appearance: the title (its place only while it shows) and the header.
    auto* appearance = new QWidget(pages_);
    // The group box's own check stands for the title being visible; Qt disables the radio buttons
    // inside while it is unchecked.
    grpTitle_->setCheckable(true);
    auto* title = new QVBoxLayout(grpTitle_);
    title->addWidget(rbTop_);
    title->addWidget(rbLeft_);
    auto* headers = new QVBoxLayout(grpHeaders_);
    headers->addWidget(cbHeaderShow_);
    headers->addWidget(cbFitWidth_);
    auto* look = new QVBoxLayout(appearance);
    look->addWidget(grpTitle_);
    look->addWidget(grpHeaders_);
    look->addStretch(1);
    // showing_ is set while ShowState pushes the setup's values into the controls, so those
    // toggles are not taken for user edits.
    connect(grpTitle_, &QGroupBox::toggled, this, [this](bool on) {
        if (!showing_) setup_.SetCaptionVisible(on);
    });
    // Only rbLeft is connected: the two buttons are exclusive within the group, so choosing Top
    // also toggles rbLeft off.
    connect(rbLeft_, &QRadioButton::toggled, this, [this](bool on) {
        if (!showing_) setup_.SetLeftAlign(on);
    });
    connect(cbHeaderShow_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) setup_.SetHeaderVisible(on);
    });
    connect(cbFitWidth_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) setup_.SetFitWidth(on);
    });

    // Columns: the list, marking all or none, and the moves of the focused entry.
    auto* columns = new QWidget(pages_);
    lvFields_->setModel(items_);
    lvFields_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFields_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Dropping between rows rather than onto them, as a move, lets dragging reorder the entries
    // through the item model.
    lvFields_->setDragDropMode(QAbstractItemView::DragDrop);
    lvFields_->setDefaultDropAction(Qt::MoveAction);
    lvFields_->setDragDropOverwriteMode(false);
    lvFields_->setDropIndicatorShown(true);
    lvFields_->setShowGrid(false);
    lvFields_->verticalHeader()->hide();
    lvFields_->horizontalHeader()->setSectionResizeMode(TBSFieldsItemModel::colVisible, QHeaderView::ResizeToContents);
    lvFields_->horizontalHeader()->setSectionResizeMode(TBSFieldsItemModel::colCaption, QHeaderView::Stretch);
    lvFields_->horizontalHeader()->setSectionResizeMode(TBSFieldsItemModel::colFixed, QHeaderView::ResizeToContents);
    // Each row is the font's height plus a little padding.
    lvFields_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + Scale(4));
    lvFields_->setMinimumHeight(Scale(240));
    auto* side = new QVBoxLayout;
    side->addWidget(btnUseAll_);
    side->addWidget(btnDelAll_);
    side->addSpacing(Scale(8));
    for (int i = 0; i < 4; ++i) {
        btnMove_[i] = new QToolButton(this);
        btnMove_[i]->setObjectName(QString::fromLatin1(kMoves[i].Name));
        btnMove_[i]->setIcon(style()->standardIcon(kMoves[i].Icon));
        side->addWidget(btnMove_[i], 0, Qt::AlignHCenter);
    }
    side->addStretch(1);
    auto* list = new QHBoxLayout(columns);
    list->addWidget(lvFields_, 1);
    list->addLayout(side);
    connect(btnUseAll_, &QPushButton::clicked, this, [this] { setup_.Fields().SelectAll(); });
    connect(btnDelAll_, &QPushButton::clicked, this, [this] { setup_.Fields().RemoveAll(); });
    // With no current row FocusedEntry gives -1, which every move refuses, so a click then changes
    // nothing.
    connect(btnMove_[0], &QToolButton::clicked, this, [this] { setup_.Fields().MoveTop(FocusedEntry()); });
    connect(btnMove_[1], &QToolButton::clicked, this, [this] { setup_.Fields().MoveUp(FocusedEntry()); });
    connect(btnMove_[2], &QToolButton::clicked, this, [this] { setup_.Fields().MoveDown(FocusedEntry()); });
    connect(btnMove_[3], &QToolButton::clicked, this, [this] { setup_.Fields().MoveBottom(FocusedEntry()); });
    // The move buttons depend on the current row, so a change of row refreshes them.
    connect(lvFields_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowState(); });

    pages_->addTab(appearance, QString());
    pages_->addTab(columns, QString());
    // Only pgColumns is honoured explicitly; any other value opens the Appearance page.
    pages_->setCurrentIndex(page == pgColumns ? pgColumns : pgAppearance);

    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        setup_.Apply();
        accept();
    });
    connect(btnApply_, &QPushButton::clicked, this, [this] { setup_.Apply(); });
    // Cancel applies nothing; the results of an earlier Apply stay on the window.
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnApply_);
    buttons->addWidget(btnCancel_);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(8);
    root->setContentsMargins(margin, margin, margin, margin);
    root->addWidget(pages_, 1);
    root->addLayout(buttons);

    // The dialog subscribes before its first ShowState, so later changes to the setup keep the
    // controls in step.
    Subscribe(&setup_.Publisher(), TBrowseSetup::EventState);
    ShowState();
    // Focusing the first entry gives the move buttons a target at once.
    if (items_->rowCount() > 0) lvFields_->setCurrentIndex(items_->index(0, TBSFieldsItemModel::colCaption));
    Initialize();
}

TdlgBrowseSetup::~TdlgBrowseSetup() = default;

void TdlgBrowseSetup::Translate(bool) {
    // The title gets an empty suffix when the window has no table.
    const QString caption =
        setup_.Window() && setup_.Window()->Table() ? setup_.Window()->Table()->GetShortCaption() : QString();
    setWindowTitle(Text("DisplaySetup", "Caption", "Properties") + QStringLiteral(" - ") + caption);
    pages_->setTabText(pgAppearance, Text("BrowseSetup", "Styles.Caption", "Appearance"));
    pages_->setTabText(pgColumns, Text("BrowseSetup", "Fields.Caption", "Columns"));
    grpTitle_->setTitle(Text("BrowseSetup", "Title.Caption", "Show title"));
    rbTop_->setText(Text("BrowseSetup", "TitleTop.Caption", "&Top"));
    rbLeft_->setText(Text("BrowseSetup", "TitleLeft.Caption", "&Left"));
    grpHeaders_->setTitle(Text("BrowseSetup", "Headers.Caption", "Headers"));
    cbHeaderShow_->setText(Text("BrowseSetup", "HeaderShow.Caption", "Show &headers"));
    cbFitWidth_->setText(Text("BrowseSetup", "FitWidth.Caption", "&Fit columns to width"));
    btnUseAll_->setText(Text("BrowseSetup", "UseAll.Caption", "&Select All"));
    btnDelAll_->setText(Text("BrowseSetup", "DelAll.Caption", "&Remove All"));
    for (int i = 0; i < 4; ++i) btnMove_[i]->setToolTip(Text("BrowseSetup", kMoves[i].Key, kMoves[i].English));
    // Header columns 0 to 2 are told to repaint with the new Fixed title, and FitListWidth runs
    // after it because it measures that title.
    items_->FixedTitle = Text("BrowseSetup", "FixPrompt.Caption", "Fixed");
    items_->headerDataChanged(Qt::Horizontal, 0, 2);
    FitListWidth();
    btnOk_->setText(Text("Base", "Ok.Caption", "OK"));
    btnApply_->setText(Text("Base", "Apply.Caption", "&Apply"));
    btnCancel_->setText(Text("Base", "Cancel.Caption", "Cancel"));
}

void TdlgBrowseSetup::OnNotify(int32_t eventId, intptr_t) {
    if (eventId != TBrowseSetup::EventState) return;
    // The focused entry stays focused wherever the change moved it.
    const int row = FocusedEntry();
    const QString name = row >= 0 && row < setup_.Fields().Count() ? setup_.Fields().At(row).Name : QString();
    // The column of the cell is kept too, with column 0 when there was none.
    const int column = std::max(lvFields_->currentIndex().column(), 0);
    items_->Reload();
    for (int i = 0; i < setup_.Fields().Count(); ++i)
        if (setup_.Fields().At(i).Name == name) lvFields_->setCurrentIndex(items_->index(i, column));
    ShowState();
}

void TdlgBrowseSetup::FitListWidth() {
    // Every caption whole (fixed ones are bold), beside both marks and the scroll bar.
    QFont bold = lvFields_->font();
    bold.setBold(true);
    const QFontMetrics captions(bold);
    int widest = 0;
    for (int i = 0; i < setup_.Fields().Count(); ++i)
        widest = std::max(widest, captions.horizontalAdvance(setup_.Fields().At(i).Caption));
    // At a scale where Scale(16) is 16, marks of 25, a widest caption of 120, a Fixed title of 50,
    // a scroll bar of 17 and frames of 1 give 25 + 120 + 16 + 50 + 17 + 2 = 230.
    const int mark = style()->pixelMetric(QStyle::PM_IndicatorWidth) + Scale(12);
    const int fixedTitle =
        lvFields_->horizontalHeader()->fontMetrics().horizontalAdvance(items_->FixedTitle) + Scale(16);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    lvFields_->setMinimumWidth(mark + widest + Scale(16) + std::max(mark, fixedTitle) + bar +
                               2 * lvFields_->frameWidth());
}

int TdlgBrowseSetup::FocusedEntry() const {
    return lvFields_->currentIndex().isValid() ? lvFields_->currentIndex().row() : -1;
}

void TdlgBrowseSetup::ShowState() {
    showing_ = true;
    grpTitle_->setChecked(setup_.CaptionVisible);
    rbLeft_->setChecked(setup_.LeftAlign);
    // Both radio buttons are set explicitly, so the group never shows neither button chosen.
    rbTop_->setChecked(!setup_.LeftAlign);
    cbHeaderShow_->setChecked(setup_.HeaderVisible);
    cbFitWidth_->setChecked(setup_.FitWidth);
    showing_ = false;
    const int row = FocusedEntry();
    const TBSFields& fields = setup_.Fields();
    // Top and Bottom are enabled whenever one step in their direction is allowed.
    btnMove_[0]->setEnabled(fields.CanMoveUp(row));
    btnMove_[1]->setEnabled(fields.CanMoveUp(row));
    btnMove_[2]->setEnabled(fields.CanMoveDown(row));
    btnMove_[3]->setEnabled(fields.CanMoveDown(row));
    // OK stays disabled until something has changed and at least one column would stay visible.
    btnOk_->setEnabled(setup_.CanApply());
    btnApply_->setEnabled(setup_.CanApply());
}

bool ExecuteBrowseSetup(TTableWindow* window, int page, QWidget* parent,
                        const std::function<void(TTableWindow&)>& applyLook) {
    // Without a window or a table there is nothing to set up, and false is returned.
    if (!window || !window->Table()) return false;
    // The setup lives on this stack while the dialog holds a reference to it; exec returns only
    // after the dialog has closed.
    TBrowseSetup setup;
    setup.OnApplyLook = applyLook;
    setup.Load(window);
    TdlgBrowseSetup dialog(setup, page, parent);
    dialog.exec();
    // True once any Apply has succeeded, by OK or by Apply, even if Cancel closed the dialog
    // afterwards.
    return setup.Applied;
}
