/*
 * Builds the search tool window around a search model it owns and deletes with itself. Edits to
 * the text or the check box restart a single-shot pause timer, so only a quiet pause reaches
 * SearchNow, which runs the model's Search and retitles the window with the searched column. Back,
 * Next and the Left and Right keys step the model through its hits, and the buttons follow the
 * model's EventState. ShowSearch keeps one window at a time through a static guarded pointer.
 */
#include "views/search/search_dialog.h"

#include "core/translator.h"
#include "views/search/grid_search_model.h"
#include "views/search/search_model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("Search"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The QPointer turns null once the window is deleted, and WA_DeleteOnClose deletes it after
// closing, so Current() then reports no window.
QPointer<TdlgSearch>& Current() {
    static QPointer<TdlgSearch> current;
    return current;
}

}  // namespace

int TdlgSearch::Pause = 1000;

TdlgSearch::TdlgSearch(std::unique_ptr<TBaseSearchModel> model, QWidget* parent)
    : TfrmBasic(parent), model_(std::move(model)), edSearch_(new QLineEdit(this)), cbStartsWith_(new QCheckBox(this)),
      btnBack_(new QPushButton(this)), btnNext_(new QPushButton(this)), pause_(new QTimer(this)) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Deleting the window also destroys the model held in model_, which stops its slicing timer
    // with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dlgSearch"));
    edSearch_->setObjectName(QStringLiteral("edSearch"));
    cbStartsWith_->setObjectName(QStringLiteral("StartsWith"));
    btnBack_->setObjectName(QStringLiteral("FindBack"));
    btnNext_->setObjectName(QStringLiteral("FindNext"));
    cbStartsWith_->setChecked(true);
    edSearch_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    for (QPushButton* b : {btnBack_, btnNext_}) b->setAutoDefault(false);

    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, &TdlgSearch::SearchNow);
    // Starting a running single-shot timer resets it: typing three letters 300 ms apart searches
    // once, Pause ms after the last one.
    connect(edSearch_, &QLineEdit::textChanged, this, [this] { pause_->start(Pause); });
    connect(cbStartsWith_, &QCheckBox::toggled, this, [this] { pause_->start(Pause); });
    connect(btnBack_, &QPushButton::clicked, this, [this] { model_->Back(); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { model_->Next(); });
    // The keys reach the window before the edit box.
    edSearch_->installEventFilter(this);
    cbStartsWith_->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbStartsWith_);
    buttons->addStretch(1);
    buttons->addWidget(btnBack_);
    buttons->addWidget(btnNext_);
    auto* root = new QVBoxLayout(this);
    const int margin = Scale(8);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(6));
    root->addWidget(edSearch_);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    Subscribe(&model_->Publisher(), TBaseSearchModel::EventState);
    // No search has run yet, so there are no hits and both step buttons start disabled.
    ShowState();
    Initialize();
}

TdlgSearch::~TdlgSearch() = default;

void TdlgSearch::SetSearchText(const QString& text) {
    edSearch_->setText(text);
    edSearch_->setCursorPosition(static_cast<int>(text.size()));
}

void TdlgSearch::SearchNow() {
    // Stopped so that a direct call does not leave a pending pause that would search the same text
    // a second time.
    pause_->stop();
    model_->Search(edSearch_->text(), cbStartsWith_->isChecked());
    UpdateCaption();
}

void TdlgSearch::Translate(bool) {
    cbStartsWith_->setText(Text("StartsWith.Caption", "Text starts with"));
    btnBack_->setText(Text("FindBack.Caption", "&Back"));
    btnNext_->setText(Text("FindNext.Caption", "&Next"));
    UpdateCaption();
}

void TdlgSearch::UpdateCaption() {
    // The quotes stay empty when the model has no valid column, for example when there is no grid
    // or no selected table window.
    setWindowTitle(Text("Caption", "Search") + QStringLiteral(" \"") + model_->ColumnCaption() + QLatin1Char('"'));
}

void TdlgSearch::OnNotify(int32_t eventId, intptr_t) {
    if (eventId == TBaseSearchModel::EventState) ShowState();
}

void TdlgSearch::ShowState() {
    // Both buttons need two hits or more; with a single hit there is nowhere to step.
    const bool step = model_->CanStep();
    btnBack_->setEnabled(step);
    btnNext_->setEnabled(step);
}

bool TdlgSearch::HandleKey(int key) {
    switch (key) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Left: model_->Back(); return true;
    case Qt::Key_Right: model_->Next(); return true;
    default: return false;
    }
}

bool TdlgSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only unmodified keys are caught, and returning true keeps Left and Right from moving the
        // caret, so in the edit box they step through the hits.
        if (key->modifiers() == Qt::NoModifier && HandleKey(key->key())) return true;
    }
    return TfrmBasic::eventFilter(watched, event);
}

void TdlgSearch::keyPressEvent(QKeyEvent* event) {
    // Covers keys that reach the window itself, such as while a button has focus.
    if (event->modifiers() == Qt::NoModifier && HandleKey(event->key())) {
        event->accept();
        return;
    }
    TfrmBasic::keyPressEvent(event);
}

TdlgSearch* ShowSearch(const QString& text, TRavoGridView* grid, QWidget* owner,
                       std::function<TTableWindow*()> selected) {
    // The old window closes and, through WA_DeleteOnClose, goes away with its model, so two
    // searches never run side by side.
    if (Current()) Current()->close();
    std::unique_ptr<TBaseSearchModel> model;
    if (grid)
        model = std::make_unique<TGridSearchModel>(grid);
    else
        model = std::make_unique<TContextSearchModel>(std::move(selected));
    // Parented to the owner's top-level window, so the tool window stays with it.
    auto* dialog = new TdlgSearch(std::move(model), owner ? owner->window() : nullptr);
    Current() = dialog;
    // setText emits textChanged, which starts the pause: the initial text is searched after Pause
    // ms, not at once.
    dialog->SetSearchText(text);
    // The size is settled first so that centring uses the final frame.
    dialog->adjustSize();
    if (owner) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(owner->window()->geometry().center());
        dialog->move(frame.topLeft());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
