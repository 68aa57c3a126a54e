#include "views/forms/basic_form.h"

#include "core/guard.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

std::vector<TfrmBasic*>& Live() {
    static std::vector<TfrmBasic*> forms;
    return forms;
}

}  // namespace

TfrmBasic::TfrmBasic(QWidget* parent) : QDialog(parent) { Live().push_back(this); }

TfrmBasic::~TfrmBasic() { std::erase(Live(), this); }

std::vector<TfrmBasic*> TfrmBasic::Forms() { return Live(); }

void TfrmBasic::OnNotify(int32_t, intptr_t) {}

void TfrmBasic::Translate(bool) {}

void TfrmBasic::TranslateTexts() {
    // The standard buttons first: a form may give one of them a caption of its own.
    for (QDialogButtonBox* buttons : findChildren<QDialogButtonBox*>()) SetUpButtons(*buttons);
    Translate(TranslationActive());
}

int TfrmBasic::RunDisabled(const QString& context, int (*work)(void*), void* data) {
    busy_ = true;
    setEnabled(false);
    int result = 1;
    Guarded(context, [&] { result = work(data); });
    setEnabled(true);
    busy_ = false;
    return result;
}

void TfrmBasic::Initialize() {
    initialized_ = true;
    TranslateTexts();
    if (const int delay = StayOnTopDelay(); delay > 0) {
        QTimer::singleShot(delay, this, [this] {
            // The widget's own flag setter hides a shown window (and would end a modal run):
            // a shown one changes its native window's flags instead.
            if (QWindow* window = windowHandle(); window && isVisible())
                window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
            else
                setWindowFlag(Qt::WindowStaysOnTopHint, true);
            raise();
            activateWindow();
        });
    }
}

bool TfrmBasic::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // After the children: Qt's own widgets (a button box) put Qt's texts back on the change.
    // Before Initialize the form's own Translate does not exist yet; it runs there anyway.
    if (event->type() == QEvent::LanguageChange && initialized_) TranslateTexts();
    return handled;
}
