#include "views/forms/basic_form.h"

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

void TfrmBasic::Initialize() {
    Translate(TranslationActive());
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
