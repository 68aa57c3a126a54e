/*
 * A non-modal tool window that lists the last results through a TLastResultsModel, shown in a
 * flat, read-only QTreeView with single-row selection. Column widths are fitted when the window is
 * shown and after a language change, and they grow but do not shrink as rows arrive. The message
 * column is the stretched last section and takes the remaining width. ShowLastResults reuses an
 * existing list that is a direct child of the main window before it makes one, and the window's
 * place is restored from, and on hide saved to, the main window's dialog settings.
 */
#include "shell/last_results_window.h"

#include "core/translator.h"
#include "shell/last_results_model.h"
#include "shell/main_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TfrmLastResults::TfrmLastResults(QWidget* parent)
    : TfrmBasic(parent), model_(new TLastResultsModel(this)), list_(new QTreeView(this)) {
    setObjectName(QStringLiteral("frmLastResults"));
    // A tool window over the main one: it stays in sight while the trader works there.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    list_->setObjectName(QStringLiteral("lvResults"));
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTextElideMode(Qt::ElideRight);
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionsMovable(false);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // A new answer's words widen their columns; nothing narrows under the reader.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        // The loop stops before cMessage, so only the columns in front of the message column are
        // fitted; that last column stretches instead. For example, a column 80 wide whose new
        // contents need 60 stays at 80, and one whose contents need 120 grows to 120.
        for (int c = 0; c < TLastResultsModel::cMessage; ++c) {
            const int before = list_->columnWidth(c);
            list_->resizeColumnToContents(c);
            list_->setColumnWidth(c, std::max(before, list_->columnWidth(c)));
        }
    });
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(4);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(list_);
    resize(Scale(760), Scale(220));
    Initialize();
}

// The flag is ignored; this does the same as a language change.
void TfrmLastResults::Translate(bool) { Retranslate(); }

void TfrmLastResults::Retranslate() {
    setWindowTitle(GetText(QStringLiteral("LastResults"), QStringLiteral("Caption"), QStringLiteral("Last Results")));
    model_->Retranslate();
    // Captions in the new language may be wider or narrower, so the columns are fitted again, and
    // here they may also narrow.
    FitColumns();
}

void TfrmLastResults::FitColumns() {
    // Each column as wide as its caption and the texts in it; the server's text takes the rest.
    for (int c = 0; c < TLastResultsModel::cMessage; ++c) list_->resizeColumnToContents(c);
}

void TfrmLastResults::showEvent(QShowEvent* event) {
    // Unlike the rowsInserted handler, fitting on show may also narrow a column to its current
    // contents.
    FitColumns();
    TfrmBasic::showEvent(event);
}

void TfrmLastResults::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) Retranslate();
    TfrmBasic::changeEvent(event);
}

void TfrmLastResults::hideEvent(QHideEvent* event) {
    // The position is saved only when the parent is the main window, because the dialog settings
    // are taken from it.
    if (auto* main = qobject_cast<TfrmMain*>(parentWidget())) SavePosition(main->Dialogs());
    TfrmBasic::hideEvent(event);
}

TfrmLastResults* ShowLastResults(QWidget* mainWindow) {
    // Only a list that is a direct child of the main window is reused; with a null main window
    // nothing is found, and a new list without a parent is made on every call.
    auto* form = mainWindow ? mainWindow->findChild<TfrmLastResults*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!form) {
        form = new TfrmLastResults(mainWindow);
        // A new window takes its saved place when its parent is the main window; otherwise it is
        // centred on the screen.
        if (auto* main = qobject_cast<TfrmMain*>(mainWindow))
            form->RestorePosition(main->Dialogs());
        else
            CenterOnScreen(*form);
    }
    // Showing, raising and activating together bring an existing window forward, whether it was
    // hidden or behind another one.
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
