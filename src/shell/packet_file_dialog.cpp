/*
 * Shows a modal Qt file dialog for packet files and returns the chosen path, or an empty string on
 * cancel. Saving accepts any name and adds "pkt" when none is typed, while opening accepts only an
 * existing file.
 */
#include "shell/packet_file_dialog.h"

#include "core/translator.h"

#include <QFileDialog>

QString ChoosePacketFile(QWidget* parent, bool save) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgPacketFile"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The filter captions go through the translator, so they follow the active language.
    dialog.setNameFilters(
        {GetText(QStringLiteral("OrderPacket"), QStringLiteral("PktFilter"), QStringLiteral("Packet file (*.pkt)")),
         GetText(QStringLiteral("OrderPacket"), QStringLiteral("CsvFilter"),
                 QStringLiteral("Comma-separated values (*.csv)"))});
    dialog.setDefaultSuffix(QStringLiteral("pkt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}
