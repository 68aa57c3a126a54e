// What a trade table shows per cell, how it decorates rows, and how its rows leave it:
// as transaction parameters and as text.

#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "data/classifier.h"
#include "memtable/memory_table.h"
#include "net/user.h"
#include "tables/table_texts.h"
#include "tables/trd_table.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsSide(QChar c, char side) { return c == QLatin1Char(side); }

// A field of an export line: quoted only when it holds the separator, a quote or a line break.
QString ExportField(const QString& text, QChar separator) {
    // Text with none of these characters is written unchanged; otherwise inner quotes are doubled
    // and the field is quoted, so a"b becomes "a""b".
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString TTrdTable::GetText(const TTrdField* field) const {
    // row_ counts from 1 and 0 means no row is positioned, so the data row is row_ - 1.
    if (!active_ || row_ < 1 || !field) return QString();
    const int r = row_ - 1;
    if (IsBook()) {
        const bool buy = field->Has(foBuySide), sell = field->Has(foSellSide);
        // In a book, a field marked for exactly one side is blank on rows of the other side; a
        // field marked for both sides or neither shows on every row.
        if (buy != sell) {
            const QChar side = GetChar(QStringLiteral("BS"));
            if ((IsSide(side, 'B') && sell) || (IsSide(side, 'S') && buy)) return QString();
        }
    }
    const int c = rows_.ColumnIndex(field->Name);
    if (c < 0 || rows_.IsNull(r, c)) return QString();
    if (!field->IsNumeric()) {
        // In English, a field with a Latin column shows that column instead, with trailing spaces
        // cut.
        if (EnglishActive() && !field->LatinField.isEmpty()) {
            const int latin = rows_.ColumnIndex(field->LatinField);
            if (latin >= 0) {
                QString text = rows_.Text(r, latin);
                while (text.endsWith(QLatin1Char(' '))) text.chop(1);
                return text;
            }
        }
        switch (rows_.Kind(c)) {
        case TRowSet::rkDate: return rows_.Date(r, c).toString(QStringLiteral("dd.MM.yyyy"));
        case TRowSet::rkTime: return rows_.Time(r, c).toString(QStringLiteral("HH:mm:ss"));
        case TRowSet::rkDateTime: return rows_.Value(r, c).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        case TRowSet::rkFloat: return QString::number(rows_.Float(r, c));
        default: {
            QString text = rows_.Text(r, c);
            while (text.endsWith(QLatin1Char(' '))) text.chop(1);
            return text;
        }
        }
    }
    const double value = rows_.Float(r, c);
    // A zero value is empty with foHideZero and a single space with foBlankZero; otherwise it is
    // formatted like any other value.
    if (value == 0) {
        if (field->Has(foHideZero)) return QString();
        if (field->Has(foBlankZero)) return QStringLiteral(" ");
    }
    if (field->TypeName == QLatin1String("INTEGER")) {
        const qint64 whole = rows_.Int(r, c);
        // Identifier integers are printed as plain digits, without AmountText formatting.
        return field->Identifier ? QString::number(whole) : AmountText(whole);
    }
    if (field->TypeName == QLatin1String("PRICE")) {
        // A price is scaled only when Classifier knows the row's security; otherwise it falls
        // through to the field's own decimals.
        if (secColumn_ >= 0 && Classifier) {
            if (const TSecurity* s = Classifier->Securities().Find(rows_.Text(r, secColumn_))) {
                // Whole price units are shown exactly; a computed price may carry a fraction.
                if (rows_.Kind(c) == TRowSet::rkInt) return ScaledAmountText(rows_.Int(r, c), s->Decimals());
                // A stored 12345 whose security has 2 decimals is shown as 123.45.
                return AmountText(value / std::pow(10.0, s->Decimals()), s->Decimals());
            }
        }
    }
    return AmountText(value, field->Decimals);
}

QString TTrdTable::GetHint(const TTrdField* field) const {
    if (!field || field->HintField.isEmpty()) return QString();
    return GetString(field->HintField);
}

QString TTrdTable::FieldDisplayText(const TTrdField* field) const {
    return field && !field->Has(foNoText) ? GetText(field) : QString();
}

TColorRef TTrdTable::FieldCellColour(const TTrdField* field, bool selected, bool skip, TColorRef colour) const {
    if (skip || !field) return colour;
    const QChar side = GetChar(QStringLiteral("BS"));
    if (IsBook()) {
        // In a book every cell starts white, whatever colour was passed in, and only the cells on
        // the row's own side are tinted.
        colour = TableColours::White;
        if ((IsSide(side, 'B') && field->Has(foBuySide)) || (IsSide(side, 'S') && field->Has(foSellSide))) {
            if (IsOwnRecord())
                colour = TableColours::Own;
            else if (HasOption(toColourSides))
                colour = IsSide(side, 'B') ? TableColours::Buy : TableColours::Sell;
        }
        return colour;
    }
    if (field->Has(foSideColour)) {
        if (IsSide(side, 'B')) return selected ? 0xE5E8D5 : TableColours::Buy;
        if (IsSide(side, 'S')) return selected ? 0xE2D9E4 : TableColours::Sell;
        return colour;
    }
    // Alert rows are checked before own rows, so an alert that is also the user's own takes the
    // alert colour.
    if (IsAlertRecord()) return selected ? 0xA89AD2 : (field->Has(foFixed) ? 0xA7A2E1 : 0x7D7DFF);
    if (IsOwnRecord()) return selected ? 0xCEEEE7 : (field->Has(foFixed) ? 0xCDF6F6 : TableColours::Own);
    return colour;
}

int TTrdTable::StatusImageIndex(QChar status) {
    // Several final statuses share image 4, and unknown letters give -1.
    switch (status.unicode()) {
    case 'C':
    case 'F':
    case 'R':
    case 'W': return 4;
    case 'M': return 3;
    case 'O': return 2;
    case 'T': return 5;
    case 'U': return 15;
    default: return -1;
    }
}

int TTrdTable::FieldImageIndex(const TTrdField* field, int index) const {
    // Fields without foOrderStatus keep the index they were given.
    if (!field || !field->Has(foOrderStatus)) return index;
    return StatusImageIndex(GetChar(QStringLiteral("OS")));
}

void TTrdTable::FillParams(const TActionParams& params, TMemTable* paramSet, uint32_t actionMask) {
    if (!paramSet) return;
    for (const TActionParam& p : params) {
        TMemField* field = paramSet->FindField(p.Name);
        // Parameters that paramSet has no field for, or a set with no record, are skipped.
        if (!field || paramSet->RecordCount() == 0) continue;
        if (p.Value.isNull()) {
            field->SetNull(true);
            continue;
        }
        const QString text = p.Value.toString();
        const QString key = text.trimmed().toUpper();
        // The text is compared trimmed and in upper case, so " %%userid" is also recognised.
        if (key == QLatin1String("%%USERID")) {
            field->SetAsVariant(UserId());
        } else if (key == QLatin1String("%%FIRMID")) {
            field->SetAsVariant(UserFirmId());
        } else if (key == QLatin1String("%%TRADEDATE")) {
            field->SetAsVariant(User ? QVariant(User->TradeDate()) : QVariant());
        } else if (text.trimmed().startsWith(QLatin1Char('%'))) {
            QString name = text.trimmed().mid(1);
            const bool convert = name.startsWith(QLatin1Char('!'));
            if (convert) name = name.mid(1);
            name = MapParamField(name.trimmed().toUpper());
            // Without a valid current row, the value comes from GetDefaultParamValue.
            if (!active_ || rows_.RowCount() == 0 || CurrentRow < 0 || CurrentRow >= rows_.RowCount()) {
                field->SetAsVariant(GetDefaultParamValue(name, actionMask));
                continue;
            }
            // row_ moves to the current row before CheckAction and stays there after the call.
            row_ = CurrentRow + 1;
            // If the action is refused for this row, the field keeps whatever value it had.
            if (!CheckAction(actionMask)) continue;
            const int c = rows_.ColumnIndex(name);
            if (c < 0) continue;
            QVariant value = rows_.Value(row_ - 1, c);
            if (value.isNull()) {
                field->SetNull(true);
                continue;
            }
            if (convert) ConvertParamValue(name, value);
            field->SetAsVariant(value);
        } else {
            // Anything else is stored as literal text.
            field->SetAsVariant(text);
        }
    }
}

QString TTrdTable::GetTableCsvText(bool tabSeparated) const {
    try {
        const QChar sep = tabSeparated ? QLatin1Char('\t') : QLatin1Char(';');
        std::vector<const TTrdField*> visible;
        for (const auto& f : *fields_)
            if (f->Has(foVisible)) visible.push_back(f.get());
        QStringList lines;
        QStringList header;
        for (const TTrdField* f : visible) header << ExportField(f->Caption, sep);
        lines << header.join(sep);
        // row_ is moved to each row in turn so GetText reads it, then set back at the end.
        auto* self = const_cast<TTrdTable*>(this);
        const int saved = row_;
        for (int r = 1; r <= GetRecordCount(); ++r) {
            self->row_ = r;
            QStringList items;
            for (const TTrdField* f : visible) {
                QString text = GetText(f);
                // Numeric cells go through PlainAmountText so the export holds the plain number
                // rather than the display form.
                if (f->IsNumeric()) text = PlainAmountText(text);
                items << ExportField(text, sep);
            }
            lines << items.join(sep);
        }
        self->row_ = saved;
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.GetTableCsvText error"), e);
        ShowError(ExceptionMessage(e));
        return QString();
    }
}

QString TTrdTable::CellText() const {
    // No current cell, or a column outside fields_, gives empty text.
    if (CurrentRow < 0 || CurrentColumn < 0 || CurrentColumn >= fields_->Count()) return QString();
    auto* self = const_cast<TTrdTable*>(this);
    const int saved = row_;
    self->row_ = CurrentRow + 1;
    const TTrdField* f = fields_->Field(CurrentColumn);
    QString text = GetText(f);
    self->row_ = saved;
    if (f->IsNumeric()) text = PlainAmountText(text);
    return text;
}

// A static hook that the host sets; while it is empty, CopyCell and CopyTable report an error and
// return false.
std::function<void(const QString&)> TTrdTable::PutOnClipboard;

bool TTrdTable::CopyCell() const {
    try {
        if (!PutOnClipboard) throw Exception(QStringLiteral("There is no clipboard."));
        PutOnClipboard(CellText());
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.CopyCell error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TTrdTable::CopyTable() const {
    try {
        if (!PutOnClipboard) throw Exception(QStringLiteral("There is no clipboard."));
        // The clipboard gets tab-separated text; SaveTable writes semicolons.
        PutOnClipboard(GetTableCsvText(true));
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.CopyTable error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TTrdTable::SaveTable(const QString& fileName) const {
    if (fileName.isEmpty()) return false;
    try {
        // The text is written as UTF-8 through WriteFileAtomic.
        WriteFileAtomic(fileName, GetTableCsvText(false).toUtf8());
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.SaveTable error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

std::vector<TFoundRecord> TTrdTable::FindRecords(int fieldIndex, const QString& text, bool prefixOnly, int first,
                                                 int last) {
    std::vector<TFoundRecord> found;
    if (fieldIndex < 0 || fieldIndex >= fields_->Count()) return found;
    const TTrdField* f = fields_->Field(fieldIndex);
    QString compact = text;
    // For numeric fields the search text is also tried without spaces, so a typed "1 000" finds a
    // cell shown as "1000".
    compact.remove(QLatin1Char(' '));
    const int saved = row_;
    const int count = GetRecordCount();
    // A negative last or one past the record count means up to the last record, and a first below
    // 1 starts at 1; the results carry 1-based record numbers.
    if (last < 0 || last > count) last = count;
    for (int r = std::max(first, 1); r <= last; ++r) {
        row_ = r;
        const QString shown = FieldDisplayText(f);
        auto hit = [&](const QString& what) {
            return prefixOnly ? shown.startsWith(what, Qt::CaseInsensitive) : shown.contains(what, Qt::CaseInsensitive);
        };
        if (hit(text) || (f->IsNumeric() && hit(compact))) found.push_back({shown, r});
    }
    // The row position is restored so the search leaves GetText reading the same row as before.
    row_ = saved;
    return found;
}
