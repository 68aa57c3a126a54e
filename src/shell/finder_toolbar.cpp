/*
 * Holds the security finder's search box and find action, bound to the main model's TFinder. Every
 * edit in the box goes to the finder at once, and Enter or the action runs the search. The
 * finder's results are shown through ShowLookup. The action's enabled state follows the finder's
 * CanFind on each data-actions notification from the model.
 */
#include "shell/finder_toolbar.h"

#include "core/translator.h"
#include "data/finder.h"
#include "shell/main_model.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

TFinderToolbar::TFinderToolbar(TMainModel& model, QAction* find, QWidget* parent)
    : QToolBar(parent), model_(model), find_(find) {
    setObjectName(QStringLiteral("SecFinderToolbar"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lbSecFinder"));
    label_->setContentsMargins(4, 0, 4, 0);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("eSecFinder"));
    box_->setClearButtonEnabled(true);
    // Room for a whole ISIN and the clear button.
    box_->setMinimumWidth(QFontMetrics(box_->font()).horizontalAdvance(QStringLiteral("UA0000000000WW")) + 24);
    label_->setBuddy(box_);
    addWidget(label_);
    addWidget(box_);

    // Without a window action the toolbar makes its own and sets that action's caption itself (see
    // Translate).
    if (!find_) {
        find_ = new QAction(this);
        find_->setObjectName(QStringLiteral("SecFind"));
        ownFind_ = true;
    }
    find_->setProperty("bound", true);  // the window leaves it to this toolbar
    addAction(find_);
    // widgetForAction gives the tool button made for the action so it can be named.
    if (QWidget* button = widgetForAction(find_)) button->setObjectName(QStringLiteral("btSecFind"));

    TFinder& finder = model_.Finder();
    box_->setText(finder.Text());
    // The finder can call ShowResults after the toolbar is gone. The QPointer is then null and the
    // callback answers false, as it also does when no ShowLookup is set.
    QPointer<TFinderToolbar> self(this);
    finder.ShowResults = [self](TLookup& lookup) {
        return self && self->ShowLookup && self->ShowLookup(lookup, self->box_, QString());
    };
    // The finder's text follows every keystroke, so CanFind is current when UpdateActions reads
    // it.
    connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Finder().SetText(text); });
    connect(box_, &QLineEdit::returnPressed, this, &TFinderToolbar::Find);
    connect(find_, &QAction::triggered, this, &TFinderToolbar::Find);

    subscriptions_.Subscribe(&model_.Publisher(), TMainModel::meDataActions);
    UpdateActions();
    Translate();
}

void TFinderToolbar::Translate() {
    setWindowTitle(GetText(QStringLiteral("BaseMain"), QStringLiteral("SecFinderToolbar.Caption"),
                           QStringLiteral("Security Finder")));
    label_->setText(
        GetText(QStringLiteral("Main"), QStringLiteral("lbSecFinder.Caption"), QStringLiteral("Security:")));
    box_->setPlaceholderText(
        GetText(QStringLiteral("Main"), QStringLiteral("eSecFinder.Placeholder"), QStringLiteral("Code or ISIN")));
    // Only an action made here gets a caption; the window's action keeps the caption it already
    // has.
    if (ownFind_)
        find_->setText(
            GetText(QStringLiteral("Main"), QStringLiteral("SecFind.Caption"), QStringLiteral("Find &Security")));
}

void TFinderToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) Translate();
    QToolBar::changeEvent(event);
}

// The model may go first (the window frees it before its child widgets); the subscriptions
// forget a publisher that went, so nothing here touches the model.
TFinderToolbar::~TFinderToolbar() = default;

void TFinderToolbar::Find() {
    TFinder& finder = model_.Finder();
    // The text is set again before searching, so the search uses exactly what the box shows.
    finder.SetText(box_->text());
    if (finder.CanFind()) finder.Find();
}

void TFinderToolbar::OnNotify(int32_t eventId, intptr_t) {
    // Only the data-actions event is handled; every other event is ignored.
    if (eventId == TMainModel::meDataActions) UpdateActions();
}

void TFinderToolbar::UpdateActions() { find_->setEnabled(model_.Finder().CanFind()); }
