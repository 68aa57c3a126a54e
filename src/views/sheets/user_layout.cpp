/*
 * Reads and writes the user's layout as one JSON object: the desktop (toolbars, large icons, main
 * window place), the sheets with their table windows and columns, and the dialog places. Load
 * picks the user file or the common one, or writes a default layout when neither exists. Read
 * throws only when the overall shape is wrong. Every smaller defect becomes a line in problems_
 * and is replaced by a default, clamped or left out, and LoadFile logs these lines and shows a
 * short warning. SaveFile writes the keys that Read expects.
 */
#include "views/sheets/user_layout.h"

#include "core/atomic_file.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/forms/dialog_positions.h"
#include "views/sheets/desktop.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_texts.h"
#include "views/sheets/table_window.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

QString P(const char* key, const char* english) { return SheetTexts::LayoutProblem(key, english); }

// Bounds on the values read from the file. Int clamps to them and notes the value, so a column
// width of 5000 comes back as 4000.
constexpr int MaxCoordinate = 100000;
constexpr int MaxColumnWidth = 4000;
constexpr int MaxFilterText = 8192;
constexpr int MaxParamText = 1024;
constexpr int MaxSheetImage = 63;
constexpr int MaxCaption = 64;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Typed reads of one object: a value of the wrong type is noted once and its default used.
class TReader {
public:
    TReader(const TJson& object, QString where, QStringList& problems)
        : o_(object), where_(std::move(where)), problems_(problems) {}
    // A missing key, a null value or a holder that is not an object all read as absent, so the
    // getters return their fallback without noting a problem.
    bool Has(const char* key) const { return o_.is_object() && o_.contains(key) && !o_.at(key).is_null(); }
    QString String(const char* key, const QString& fallback = QString()) const {
        if (!Has(key)) return fallback;
        const TJson& v = o_.at(key);
        // The comma expression notes the problem and then returns the fallback.
        if (!v.is_string()) return Wrong(key), fallback;
        return Text(v.get<std::string>());
    }
    int Int(const char* key, int fallback, int low, int high) const {
        if (!Has(key)) return fallback;
        const TJson& v = o_.at(key);
        if (!v.is_number_integer()) return Wrong(key), fallback;
        const auto n = v.get<int64_t>();
        // An integer out of range is noted but kept in clamped form: DockRow 20 with a range of 0
        // to 16 gives 16.
        if (n < low || n > high) return Wrong(key), std::clamp<int64_t>(n, low, high);
        return static_cast<int>(n);
    }
    bool Bool(const char* key, bool fallback) const {
        if (!Has(key)) return fallback;
        const TJson& v = o_.at(key);
        if (!v.is_boolean()) return Wrong(key), fallback;
        return v.get<bool>();
    }
    // The pointer points into the held object and is valid only while that JSON is alive.
    const TJson* Array(const char* key) const {
        if (!Has(key)) return nullptr;
        const TJson& v = o_.at(key);
        if (!v.is_array()) return Wrong(key), nullptr;
        return &v;
    }
    const TJson* Object(const char* key) const {
        if (!Has(key)) return nullptr;
        const TJson& v = o_.at(key);
        if (!v.is_object()) return Wrong(key), nullptr;
        return &v;
    }

private:
    void Wrong(const char* key) const {
        problems_ << P("BadValue", "%1: the value of \"%2\" is not usable").arg(where_, QString::fromLatin1(key));
    }
    const TJson& o_;
    QString where_;
    QStringList& problems_;
};

// Only non-null fields are written, each as its value's text; an empty object makes SaveFile leave
// out ParamSet.
TJson ParamsJson(const TBaseParamSet* params) {
    TJson out = TJson::object();
    if (!params || params->RecordCount() == 0) return out;
    const TMemFields* fields = params->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const TMemField* f = fields->Field(i);
        if (!f->IsNull()) out[f->Name().toStdString()] = f->AsVariant().toString().toStdString();
    }
    return out;
}

void ReadParams(const TJson& object, TBaseParamSet& params, const QString& where, QStringList& problems) {
    if (params.RecordCount() == 0) return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        TMemField* f = params.FindField(Text(it.key()));
        // A key that names no field, a value that is not a string, or one longer than MaxParamText
        // bytes is noted and skipped; the other parameters still apply.
        if (!f || !it.value().is_string() || it.value().get<std::string>().size() > MaxParamText) {
            problems << P("BadParameter", "%1: the parameter \"%2\" is not usable").arg(where, Text(it.key()));
            continue;
        }
        // A value the field cannot take throws, and it is noted under the same message as an
        // unusable key.
        try {
            f->SetAsVariant(Text(it.value().get<std::string>()));
        } catch (const std::exception&) {
            problems << P("BadParameter", "%1: the parameter \"%2\" is not usable").arg(where, Text(it.key()));
        }
    }
}

// Sort names the table has, in order; the rest are dropped.
QString CheckedSort(TTrdTable& table, const QString& text, const QString& where, QStringList& problems) {
    // SetSortText fills SortFields from the text, and entries naming no column of the table are
    // then removed in order. For example, three sort names of which one is unknown leave the other
    // two.
    table.SetSortText(text);
    std::vector<std::pair<QString, bool>> kept;
    for (const auto& [name, descending] : table.SortFields) {
        if (table.Fields().FieldByName(name))
            kept.emplace_back(name, descending);
        else
            problems << P("NoSortColumn", "%1: no column \"%2\" to sort by").arg(where, name.left(64));
    }
    table.SortFields = kept;
    return table.SortText();
}

void ReadFilter(TTrdField& field, const QString& text, const QString& where, QStringList& problems) {
    TTrdFieldFilter* filter = field.Filter();
    // With no filter on the column, or no text, the column's filter is left as it was.
    if (!filter || text.isEmpty()) return;
    if (text.size() > MaxFilterText) {
        problems << P("LongFilter", "%1: the filter of \"%2\" is too long").arg(where, field.Name);
        return;
    }
    // A column with neither a value list, a lookup nor an enum takes a typed condition, checked
    // for shape only: exactly three parts split by '|', the first an integer with a known operator
    // name. The whole text is then kept as the single value.
    if (filter->Kind() != fkValues && filter->LookupName().isEmpty() && filter->EnumName().isEmpty()) {
        // A typed condition: "operator|first|second" with a known operator.
        const QStringList parts = text.split(QLatin1Char('|'));
        bool ok = false;
        const int op = parts.value(0).toInt(&ok);
        if (parts.size() != 3 || !ok || FilterOperatorName(op).isEmpty()) {
            problems << P("BadFilter", "%1: the filter of \"%2\" is not usable").arg(where, field.Name);
            return;
        }
        filter->Values = QStringList{text};
        return;
    }
    // Any other filter is handed to its own value parser.
    filter->SetValuesText(QChar(), text);
}

void ReadColumns(TTrdTable& table, const TJson& columns, const QString& where, QStringList& problems) {
    TTrdFields& fields = table.Fields();
    // position counts the listed columns the table has, so these move to the front in file order.
    // Fields A, B, C read with a file listing C then A end as C, A, B. Unknown names are skipped
    // without a problem noted.
    int position = 0;
    for (const TJson& c : columns) {
        if (!c.is_object()) {
            problems << P("BadColumn", "%1: a column is not usable").arg(where);
            continue;
        }
        TReader r(c, where, problems);
        TTrdField* field = fields.FieldByName(r.String("Name"));
        if (!field) continue;  // a column this version does not have
        // The fixed and visible flags change only when the file has the key, so a missing key
        // keeps the table's setting.
        if (r.Has("IsFixed")) r.Bool("IsFixed", false) ? field->Include(1u << foFixed) : field->Exclude(1u << foFixed);
        if (r.Has("IsVisible"))
            r.Bool("IsVisible", true) ? field->Include(1u << foVisible) : field->Exclude(1u << foVisible);
        field->Width = r.Int("Width", field->Width, 0, MaxColumnWidth);
        const int from = fields.IndexOf(field);
        // The bound matters when the file names a column more than once, which can push position
        // past the last field.
        if (position < fields.Count() && from != position) fields.Move(from, position);
        ++position;
        ReadFilter(*field, r.String("Filter"), where, problems);
    }
}

QRect BoundsOf(const TReader& r) {
    // All four keys must be present. W and H hold the right and bottom edges, not the size: X 10,
    // Y 20, W 110, H 70 gives a 100 by 50 rectangle at 10, 20. A right edge not past the left, as
    // SaveFile writes for an unplaced window, gives an empty rectangle.
    if (!r.Has("X") || !r.Has("Y") || !r.Has("W") || !r.Has("H")) return QRect();
    const int left = r.Int("X", 0, -MaxCoordinate, MaxCoordinate);
    const int top = r.Int("Y", 0, -MaxCoordinate, MaxCoordinate);
    const int right = r.Int("W", 0, -MaxCoordinate, MaxCoordinate);
    const int bottom = r.Int("H", 0, -MaxCoordinate, MaxCoordinate);
    if (right <= left || bottom <= top) return QRect();
    return QRect(left, top, right - left, bottom - top);
}

// The main window's place; none when it is not usable (the window then stays where it is).
std::optional<TWindowPlace> ReadPlace(const TJson& object, QStringList& problems) {
    TReader r(object, P("MainWindow", "Main window"), problems);
    // A negative size is clamped to 0 and then rejected along with the whole place; a missing
    // width or height is rejected the same way, with no problem noted.
    const int width = r.Int("Width", 0, 0, MaxCoordinate);
    const int height = r.Int("Height", 0, 0, MaxCoordinate);
    if (width <= 0 || height <= 0) return std::nullopt;
    TWindowPlace place;
    place.Normal = QRect(r.Int("Left", 0, -MaxCoordinate, MaxCoordinate),
                         r.Int("Top", 0, -MaxCoordinate, MaxCoordinate), width, height);
    place.Maximized = r.Bool("IsMaximized", false);
    place.Screen = r.String("Screen").left(128);
    return place;
}

TJson PlaceJson(const TWindowPlace& place) {
    // Uses the keys that ReadPlace reads, with the normal bounds given as a size rather than as
    // edges.
    return {{"Left", place.Normal.left()},    {"Top", place.Normal.top()},
            {"Width", place.Normal.width()},  {"Height", place.Normal.height()},
            {"IsMaximized", place.Maximized}, {"Screen", place.Screen.toStdString()}};
}

}  // namespace

TUserLayout::TUserLayout(TSheetList& sheets, TDesktop& desktop, TDialogs& dialogs)
    : sheets_(sheets), desktop_(desktop), dialogs_(dialogs) {}

bool TUserLayout::Load(const QString& userFile, const QString& commonFile) {
    QString file = userFile;
    // The common file serves only when the user has none. With neither, the default layout is
    // written to the user file and the result of that save is returned.
    if (!QFileInfo::exists(file)) file = commonFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        Reset();
        return SaveFile(userFile);
    }
    return LoadFile(file);
}

bool TUserLayout::LoadFile(const QString& fileName) {
    problems_.clear();
    // Guarded reports a thrown error, and problems noted before the throw are still shown.
    const bool read = Guarded(QStringLiteral("UserLayout.LoadFile error"), [&] { Read(fileName); });
    if (!problems_.isEmpty()) {
        for (const QString& p : problems_) Log(QStringLiteral("UserLayout.LoadFile: ") + p, llWarning);
        // Every problem goes to the log, but only the first eight go into the message. With
        // eleven, eight lines follow and a last line says 3 more are in the log.
        const int shown = std::min<int>(problems_.size(), 8);
        QString text = GetText(QStringLiteral("UserLayout"), QStringLiteral("Partial"),
                               QStringLiteral("Parts of the layout \"%s\" could not be restored:"))
                           .replace(QLatin1String("%s"), fileName);
        for (int i = 0; i < shown; ++i) text += QStringLiteral("\n") + problems_[i];
        if (problems_.size() > shown)
            text += QStringLiteral("\n") + GetText(QStringLiteral("UserLayout"), QStringLiteral("MoreInLog"),
                                                   QStringLiteral("(%d more in the log)"))
                                               .replace(QLatin1String("%d"), QString::number(problems_.size() - shown));
        ShowMessage(TMessageKind::Warning, text);
    }
    // A file read to its end counts as loaded even when some parts were noted and left out.
    return read;
}

void TUserLayout::Read(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // Parsing does not throw: malformed text yields a discarded value, which the shape check below
    // rejects.
    const TJson root = TJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    const auto isArray = [&](const char* key) { return root.contains(key) && root.at(key).is_array(); };
    // Only a wrong overall shape aborts the read, and it does so before the desktop or the sheets
    // are touched. DialogParams is required here although nothing reads it.
    if (root.is_discarded() || !root.is_object() || !root.contains("Desktop") || !root.at("Desktop").is_object() ||
        !root.at("Desktop").contains("Bars") || !root.at("Desktop").at("Bars").is_array() || !isArray("Sheets") ||
        !isArray("Dialogs") || !isArray("DialogParams"))
        throw std::runtime_error(
            QStringLiteral("Ошибочный формат файла настроек рабочего стола \"%1\".").arg(fileName).toStdString());

    const TJson& desktop = root.at("Desktop");
    const TReader desktopReader(desktop, P("Desktop", "Desktop"), problems_);
    desktop_.LargeIcons = desktopReader.Bool("LargeIcons", false);
    // A file written before the main window's place was kept leaves the window where it is.
    const TJson* place = desktopReader.Object("MainWindow");
    dialogs_.MainWindow = place ? ReadPlace(*place, problems_) : std::nullopt;
    // Bars are set between BeginLoad and Apply. A bar without a name is read but not kept, and an
    // unknown dock falls back to dkTop.
    desktop_.BeginLoad();
    for (const TJson& b : desktop.at("Bars")) {
        TReader r(b, P("Toolbar", "Toolbar"), problems_);
        TBar bar;
        bar.Name = r.String("Name").left(64);
        bar.Visible = r.Bool("Visible", true);
        bar.DockRow = r.Int("DockRow", 0, 0, 16);
        bar.DockPos = r.Int("DockPos", 0, 0, MaxCoordinate);
        bar.CurrentDock = r.String("CurrentDock", QStringLiteral("dkTop"));
        if (!TDesktop::IsDockName(bar.CurrentDock)) {
            problems_ << P("NoDock", "Toolbar %1: no dock \"%2\"").arg(bar.Name, bar.CurrentDock.left(32));
            bar.CurrentDock = QStringLiteral("dkTop");
        }
        if (!bar.Name.isEmpty()) desktop_.SetBar(bar);
    }
    desktop_.Apply();

    // Sheets are cleared only after the shape check has passed, so a rejected file leaves the open
    // sheets as they were.
    sheets_.Clear();
    TSheetItem* selected = nullptr;
    for (const TJson& s : root.at("Sheets")) {
        // At most MaxSheets sheets are made, and the rest are noted once and left out.
        if (sheets_.Count() >= MaxSheets) {
            problems_ << P("TooManySheets", "More than %1 sheets: the rest were left out").arg(MaxSheets);
            break;
        }
        TReader r(s, P("Sheet", "Sheet"), problems_);
        // The reader is made before this check but reads nothing from a non-object, since Has
        // needs an object.
        if (!s.is_object()) {
            problems_ << P("BadSheet", "A sheet is not usable");
            continue;
        }
        QString id = r.String("IDN").left(64);
        if (sheets_.FindById(id)) id.clear();  // a copied sheet gets an id of its own
        QString caption = r.String("Name").trimmed().left(MaxCaption);
        // A sheet without a usable name gets the new-sheet name numbered by its place, so the
        // third sheet gets number 3.
        if (caption.isEmpty()) caption = SheetTexts::NewSheetName(sheets_.Count() + 1);
        TSheetItem* sheet = sheets_.Add(id, caption, false, r.Int("Icon", -1, -1, MaxSheetImage));
        // When several sheets are marked selected, the last one wins. With none marked, the first
        // sheet becomes active below.
        if (r.Bool("IsSelected", false)) selected = sheet;
        const QString where = P("SheetNamed", "Sheet \"%1\"").arg(caption);
        const TJson* tables = r.Array("Tables");
        if (!tables) continue;
        for (const TJson& t : *tables) {
            if (!t.is_object()) {
                problems_ << P("BadWindow", "%1: a window is not usable").arg(where);
                continue;
            }
            TReader w(t, where, problems_);
            const QString code = w.String("Code").trimmed().toUpper();
            // A code with no table kind number drops the whole window.
            if (TableKindNumber(code) == 0) {
                problems_ << P("NoTableKind", "%1: no table kind \"%2\"").arg(where, code.left(32));
                continue;
            }
            const QString windowWhere = where + QStringLiteral(", ") + code;
            std::unique_ptr<TBaseParamSet> params =
                TrdTablesBroker ? TrdTablesBroker->MakeTableParamSet(code) : nullptr;
            if (const TJson* p = w.Object("ParamSet"); p && params) ReadParams(*p, *params, windowWhere, problems_);
            QString windowId = w.String("IDN").left(64);
            // Window ids must be unique across all sheets, not only this one, and a clash clears
            // the id so that a new one is made.
            for (int i = 0; i < sheets_.Count() && !windowId.isEmpty(); ++i)
                if (sheets_.At(i)->Windows().FindById(windowId)) windowId.clear();  // a copy gets its own
            // The table stays inside its update while sort, state and columns are set, so its
            // first read in FinishUpdate already uses them.
            TTableWindow* window = sheet->Windows().AddForUpdate(
                windowId, code, params.get(), BoundsOf(w), w.Bool("LeftAlign", false), w.Bool("IsSelected", false),
                w.Bool("HeaderVisible", true), w.Bool("CaptionVisible", true));
            if (!window) continue;
            TTrdTable& table = *window->Table();
            window->FitWidth = w.Bool("FitWidth", false);
            CheckedSort(table, w.String("Order").left(MaxFilterText), windowWhere, problems_);
            // Maximised wins when the file marks both.
            if (w.Bool("IsMaximized", false))
                window->SetMaximized(true);
            else if (w.Bool("IsMinimized", false))
                window->SetMinimized(true);
            if (const TJson* columns = w.Array("Columns")) ReadColumns(table, *columns, windowWhere, problems_);
            sheet->Windows().FinishUpdate(window);
        }
    }
    if (sheets_.Count() > 0) sheets_.SetActive(selected ? selected : sheets_.At(0));

    std::vector<TDialogItem> dialogs;
    for (const TJson& d : root.at("Dialogs")) {
        TReader r(d, P("Dialog", "Dialog"), problems_);
        TDialogItem item;
        item.Name = r.String("Name").left(128);
        item.Left = r.Int("X", 0, -MaxCoordinate, MaxCoordinate);
        item.Top = r.Int("Y", 0, -MaxCoordinate, MaxCoordinate);
        // An absent width or height reads as -1.
        item.Width = r.Int("W", -1, -MaxCoordinate, MaxCoordinate);
        item.Height = r.Int("H", -1, -MaxCoordinate, MaxCoordinate);
        dialogs.push_back(item);
    }
    dialogs_.Assign(std::move(dialogs));
}

bool TUserLayout::SaveFile(const QString& fileName) {
    return Guarded(QStringLiteral("UserLayout.SaveFile error"), [&] {
        desktop_.ReadBack();
        TJson bars = TJson::array();
        for (const TBar& b : desktop_.Bars())
            bars.push_back({{"Name", b.Name.toStdString()},
                            {"Visible", b.Visible},
                            {"DockRow", b.DockRow},
                            {"DockPos", b.DockPos},
                            {"CurrentDock", b.CurrentDock.toStdString()}});
        TJson sheets = TJson::array();
        for (int i = 0; i < sheets_.Count(); ++i) {
            const TSheetItem* sheet = sheets_.At(i);
            TJson s = {{"IDN", sheet->Id().toStdString()},
                       {"Name", sheet->Caption().toStdString()},
                       {"Icon", sheet->ImageIndex()}};
            // Selection flags are written only when true, and a missing flag reads back as false.
            if (sheet == sheets_.Active()) s["IsSelected"] = true;
            TJson tables = TJson::array();
            const TTableWindows& windows = sheet->Windows();
            for (int k = 0; k < windows.Count(); ++k) {
                const TTableWindow* w = windows.At(k);
                const QRect b = w->Bounds();
                // W and H are stored as the right and bottom edges. An empty rectangle stores them
                // equal to X and Y, which BoundsOf reads back as no place.
                TJson t = {{"IDN", w->Id().toStdString()},
                           {"Code", w->Code().toStdString()},
                           {"Order", w->Order().toStdString()},
                           {"X", b.left()},
                           {"Y", b.top()},
                           {"W", b.isEmpty() ? b.left() : b.left() + b.width()},
                           {"H", b.isEmpty() ? b.top() : b.top() + b.height()}};
                if (w->LeftAlign) t["LeftAlign"] = true;
                if (w->IsMaximized()) t["IsMaximized"] = true;
                if (w->IsMinimized()) t["IsMinimized"] = true;
                if (w == windows.Active()) t["IsSelected"] = true;
                TJson columns = TJson::array();
                // Columns are written in the table's current order, which ReadColumns restores by
                // moving each column to its position.
                for (const auto& f : w->Table()->Fields()) {
                    TJson c = {{"Name", f->Name.toStdString()},
                               {"Width", f->Width},
                               {"IsFixed", f->Has(foFixed)},
                               {"IsVisible", f->Has(foVisible)}};
                    if (f->Filter() && !f->Filter()->Values.isEmpty())
                        c["Filter"] = f->Filter()->ValuesText().toStdString();
                    columns.push_back(std::move(c));
                }
                t["Columns"] = std::move(columns);
                t["FitWidth"] = w->FitWidth;
                t["CaptionVisible"] = w->CaptionVisible;
                t["HeaderVisible"] = w->HeaderVisible;
                TJson params = ParamsJson(w->Table()->Params());
                if (!params.empty()) t["ParamSet"] = std::move(params);
                tables.push_back(std::move(t));
            }
            s["Tables"] = std::move(tables);
            sheets.push_back(std::move(s));
        }
        TJson dialogs = TJson::array();
        for (const TDialogItem& d : dialogs_.Items())
            dialogs.push_back(
                {{"Name", d.Name.toStdString()}, {"X", d.Left}, {"Y", d.Top}, {"W", d.Width}, {"H", d.Height}});
        TJson desktopJson = {{"Bars", std::move(bars)}, {"LargeIcons", desktop_.LargeIcons}};
        // MainWindow is left out when no place is known, and Read then leaves the main window
        // where it is.
        if (dialogs_.MainWindow) desktopJson["MainWindow"] = PlaceJson(*dialogs_.MainWindow);
        // DialogParams is written as an empty array because Read requires the key.
        TJson root = {{"Desktop", std::move(desktopJson)},
                      {"Sheets", std::move(sheets)},
                      {"Dialogs", std::move(dialogs)},
                      {"DialogParams", TJson::array()}};
        // The whole text goes out through WriteFileAtomic. Any throw is reported by Guarded, whose
        // result is returned.
        WriteFileAtomic(fileName, QByteArray::fromStdString(root.dump(2) + "\n"));
    });
}

void TUserLayout::Reset() {
    // Bars go back to their defaults, and the sheets are replaced by one sheet with the default
    // name.
    desktop_.ResetBars();
    sheets_.Clear();
    sheets_.Add(QString(), SheetTexts::DefaultSheetName(), true, -1);
}
