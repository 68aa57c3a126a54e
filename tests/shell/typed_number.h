#pragma once

// Types a scaled number into a number field as a user does: the field's text selected, then the
// digits with the locale's decimal separator.

#include "trading/order_model.h"
#include "views/controls/number_edit.h"

#include <QTest>

#include <cstdint>

inline void TypeNumber(TRavoNumberEdit* edit, int64_t units, int decimals) {
    edit->setFocus();
    edit->selectAll();
    QString text = OrderMath::Text(units, decimals, false);
    text.replace(QLatin1Char('.'), TRavoNumberEdit::DecimalSeparator());
    QTest::keyClicks(edit, text);
}
