#include "views/grid/grid_column_widths.h"

#include "meta/metadata.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_view.h"

#include <QFontMetrics>
#include <QRect>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// What the header and the cells draw around a text (grid_header.cpp, grid_delegate.cpp): the
// sort marker's indent is kept free, since any column may be sorted later.
constexpr int kCaptionLeft = 10 + 2;
constexpr int kCaptionRight = 2;
constexpr int kFilterButtonRoom = 3 + 15 + 2;
constexpr int kCellMargins = 2 * 3;
constexpr int kStatusIcon = 2 + 16;
constexpr int kCaptionLines = 2;
// Codes longer than this are free texts (references, descriptions): they may be cut.
constexpr int kLongestCode = 12;

int LineCount(const QFontMetrics& metrics, const QString& text, int width) {
    const QRect need =
        metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), int(Qt::TextWordWrap | Qt::AlignLeft), text);
    // n lines are n heights with the leading between them.
    return (need.height() + metrics.leading() + metrics.lineSpacing() / 2) / metrics.lineSpacing();
}

// The widest of the names an enumeration shows in the metadata's language.
int WidestEnumName(const QFontMetrics& metrics, const QString& enumType) {
    if (!MetaData || enumType.isEmpty()) return 0;
    const TMDTypeItem* type = MetaData->FindType(enumType);
    if (!type) return 0;
    int widest = 0;
    for (const auto& c : type->consts) widest = std::max(widest, metrics.horizontalAdvance(c->name));
    return widest;
}

// A code of the field's full length: letters and digits of average width.
int CodeWidth(const QFontMetrics& metrics, const TTrdField& field) {
    if (field.TypeName.compare(QLatin1String("CHAR"), Qt::CaseInsensitive) != 0 || field.Size < 2 ||
        field.Size > kLongestCode || !field.EnumType.isEmpty() || !field.LookupTable.isEmpty())
        return 0;
    static const QString sample = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double average = metrics.horizontalAdvance(sample) / double(sample.size());
    return int(std::ceil(average * field.Size));
}

}  // namespace

int CaptionWidth(const QFontMetrics& metrics, const QString& caption, int lines) {
    const int whole = metrics.horizontalAdvance(caption);
    int widestWord = 0;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
    if (lines <= 1 || widestWord >= whole) return whole;
    // The least width between the widest word and the whole line that needs no more lines.
    int low = widestWord, high = whole;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (LineCount(metrics, caption, middle) <= lines)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int NeededColumnWidth(const TRavoGridView& grid, const TTrdField& field, bool hasFilter) {
    const QFontMetrics header = grid.Header()->fontMetrics();
    const int caption = kCaptionLeft + CaptionWidth(header, field.Title(), kCaptionLines) +
                        (hasFilter ? kFilterButtonRoom : kCaptionRight) + 1;
    QFont boldFont = grid.font();
    boldFont.setBold(true);  // own and alert rows may be bold
    const QFontMetrics cells(boldFont);
    const int text = std::max(WidestEnumName(cells, field.EnumType), CodeWidth(cells, field));
    int value = 0;
    if (text > 0) value = text + kCellMargins + (field.Has(foOrderStatus) ? kStatusIcon : 0) + 1;
    return std::max(caption, value);
}

void ApplyColumnWidths(TRavoGridView& grid) {
    TRavoGridHeader* header = grid.Header();
    const double scale = grid.WidthScale();
    for (int c = 0; c < grid.ColumnCount() && c < header->count(); ++c) {
        const TTrdField* field = grid.Column(c).Field;
        if (!field) continue;
        int width = int(std::lround(field->Width * scale));
        if (field->Width == field->DeclaredWidth)
            width = std::max(width, NeededColumnWidth(grid, *field, grid.Filters().FindByColumn(c) != nullptr));
        if (header->sectionSize(c) != width || header->isSectionHidden(c)) header->resizeSection(c, width);
    }
    const TTrdTable* table = grid.Table();
    if (!table || !table->IsBook()) {
        grid.setMinimumWidth(0);
        return;
    }
    // A book shows both sides whole: its visible columns and room for the scroll bar.
    int columns = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) columns += header->sectionSize(c);
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    grid.setMinimumWidth(columns + scrollBar + 2 * grid.frameWidth());
}
