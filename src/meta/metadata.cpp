/*
 * Turns the server's metadata JSON into the lists of tables, transactions and types, and decides
 * whether that file is current or must be downloaded. LoadText checks the file's layout before it
 * clears anything, then rebuilds tables (each with common fields appended), the locally defined
 * tables, transactions and types, and applies the Ukrainian wording last. Load wraps LoadText with
 * state changes and error reporting. TMetaData::Init fixes the file name and text language first,
 * compares the stored file's version with the log-on's, downloads when needed, retries a stored
 * file that fails once, and removes obsolete constants only after a successful load.
 */
#include "meta/metadata.h"

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "memtable/memory_table.h"
#include "net/user.h"
#include "net/user_client.h"

#include <QFile>

TMetaData* MetaData = nullptr;

namespace {

QString Str(const TJson& o, const char* name) { return JsonString(o, name); }
int32_t Int(const TJson& o, const char* name) {
    auto it = o.find(name);
    if (it == o.end()) return 0;
    if (it->is_number_integer()) return it->get<int32_t>();
    if (it->is_number()) return static_cast<int32_t>(it->get<double>());
    return 0;
}
bool Bool(const TJson& o, const char* name) { return JsonBool(o, name, false); }

// The name is trimmed and uppercased, so "TransNo" is stored as "TRANSNO"; nameType starts as
// "NONE", and most callers clear it afterwards.
std::unique_ptr<TMDFieldItem> MakeField(const QString& name, const QString& type, int size, const QString& caption,
                                        bool visible = true) {
    auto f = std::make_unique<TMDFieldItem>();
    f->name = name.trimmed().toUpper();
    f->type = type;
    f->size = size;
    f->caption = caption;
    f->isVisible = visible;
    f->nameType = QStringLiteral("NONE");
    return f;
}

// Only the first occurrence changes: "ab ab" with "ab"→"c" becomes "c ab". Nothing happens when
// the text is absent, and an empty target deletes the match.
void ReplaceFirst(QString& text, const QString& from, const QString& to) {
    const int at = text.indexOf(from);
    if (at >= 0) text.replace(at, from.size(), to);
}

}  // namespace

// ---- TBasicMetaData ----

TBasicMetaData::TBasicMetaData() = default;

// The state is set before the members are destroyed.
TBasicMetaData::~TBasicMetaData() { SetState(psDestroying); }

// Without a Translator this is 0, which the rest of the file treats as English.
int TBasicMetaData::LanguageIndex() const { return Translator ? Translator->Languages().Index() : 0; }

// Once InitFileNames has run, the code saved at that moment is returned, even if the interface
// language has changed since.
QString TBasicMetaData::TextsLanguageCode() const {
    if (!textsCode_.isEmpty()) return textsCode_;
    return Translator ? Translator->Languages().Code() : QStringLiteral("EN");
}

// With the code "UA", the file is "MetaData-UA.json" in the user roaming folder. Each language
// therefore keeps its own file, and the code is saved for TextsLanguageCode.
void TBasicMetaData::InitFileNames() {
    const QString code = Translator ? Translator->Languages().Code() : QStringLiteral("EN");
    textsCode_ = code;
    SetFileNames(AppFolders->FileName(TAppFolders::fUserRoaming, Format(QStringLiteral("MetaData-%s.json"), {code})));
}

TMDParamItem* TBasicMetaData::FindConst(const QString& typeName, const QString& value) const {
    TMDTypeItem* type = FindType(typeName);
    return type ? type->consts.FindConst(value) : nullptr;
}

// Empty when the type is unknown, has no captions, or has no constant with this value.
QString TBasicMetaData::GetConstCaption(const QString& typeName, const QString& value) const {
    TMDTypeItem* type = FindType(typeName);
    if (!type || !type->HasCaptions()) return QString();
    TMDParamItem* c = type->consts.FindConst(value);
    return c ? c->caption : QString();
}

void TBasicMetaData::RemoveConst(const QString& typeName, const QString& value) {
    if (TMDTypeItem* type = FindType(typeName)) type->consts.RemoveConst(value);
}

std::unique_ptr<TTransaction> TBasicMetaData::CreateTransaction(const QString& name) {
    TMDTransactionItem* item = FindTransaction(name);
    return item ? std::make_unique<TTransaction>(this, item) : nullptr;
}

// The table is created only when the caller passes null; the caller then owns it. When the name is
// unknown, false is returned and the table pointer is left as it was. Fields with no memory type
// are skipped, and the extra definitions are added after the server's fields, inside the same
// declare block.
bool TBasicMetaData::DefineMemTable(const QString& tableName, const QString& extraFieldDefs, TMemTable*& table) {
    TMDTableItem* item = FindTable(tableName);
    if (!item) return false;
    if (!table) table = ObjectFactory().CreateObject<TMemTable>().release();
    TMemFields& fields = *table->Fields();
    fields.BeginDeclare();
    for (const auto& f : item->fields) {
        const int type = MemFieldTypeByName(MemTableTypeName(*f));
        if (type == mftNone) continue;  // nothing to hold it in
        TMemField* field = fields.AddField(WrittenName(f->name), type, f->size);
        field->SetDisplayLabel(f->caption);
    }
    if (!extraFieldDefs.trimmed().isEmpty()) fields.AddFieldDecls(extraFieldDefs);
    fields.EndDeclare();
    return true;
}

// The list is cleared even when the input is not an array, so a missing "fields" or "params" key
// leaves it empty. Entries that are not objects, or whose name is blank after trimming, are
// dropped. Missing keys give an empty text, 0 or false.
void TBasicMetaData::ReadFields(const TJson& array, TMDFields& fields) {
    fields.Clear();
    if (!array.is_array()) return;
    for (const TJson& o : array) {
        if (!o.is_object()) continue;
        const QString name = Str(o, "name").trimmed().toUpper();
        if (name.isEmpty()) continue;
        auto f = std::make_unique<TMDFieldItem>();
        f->name = name;
        f->decimals = Int(o, "decimals");
        f->defValue = Str(o, "defValue");
        f->enumType = Str(o, "enumType");
        f->isKey = Bool(o, "isKey");
        f->flags = Int(o, "flags");
        f->enumPtr = Str(o, "enumPtr");
        f->isSecCode = Bool(o, "isSecCode");
        f->type = Str(o, "type");
        f->size = Int(o, "size");
        f->nameType = Str(o, "nameType");
        f->caption = Str(o, "caption");
        f->description = Str(o, "description");
        f->isVisible = Bool(o, "isVisible");
        fields.Add(std::move(f));
    }
}

// A field is appended only when the table has no field of that name yet, so a field the server
// already sends is kept. Table-specific fields are added first, then VER, USR_I, USR_S and
// USR_SGN.
void TBasicMetaData::AppendCommonFields(TMDTableItem& table) {
    TMDFields& fields = table.fields;
    auto append = [&fields](std::unique_ptr<TMDFieldItem> f) {
        if (!fields.Find(f->name)) fields.Add(std::move(f));
    };
    static const QStringList settled = {"ALL_TRADES", "USTRADES", "REPORTS",           "QUOTES", "NEGDEALS",
                                        "TRADES",     "ORDERS",   "TRDACC_CLIENTCODE", "TRDACC"};
    // For these tables the CURRENCYID caption is English when the language index is 0 and
    // Ukrainian for any other index.
    if (settled.contains(table.name)) {
        auto f =
            MakeField(QStringLiteral("CURRENCYID"), QStringLiteral("CHAR"), 4,
                      LanguageIndex() == 0 ? QStringLiteral("Settle Currency") : QStringLiteral("Валюта розрахунків"));
        f->defValue = QStringLiteral("UAH");
        f->nameType.clear();
        append(std::move(f));
    } else if (table.name == QLatin1String("SEC_SETTLECODE")) {
        auto f = MakeField(QStringLiteral("DESCRIPTION"), QStringLiteral("CHAR"), 30, QStringLiteral("Description"));
        f->nameType.clear();
        append(std::move(f));
    } else if (table.name == QLatin1String("REPO2PARAMS")) {
        for (const char* name : {"REPO2AMOUNT", "REPO2COUPONS"}) {
            auto f = MakeField(QString::fromLatin1(name), QStringLiteral("FIXED"), 0, QString(), false);
            f->decimals = 2;
            f->nameType.clear();
            append(std::move(f));
        }
    }
    // The scan runs after the table-specific appends, so VER becomes the key only when no field
    // present at this point is a key.
    bool hasKey = false;
    for (const auto& f : fields) hasKey = hasKey || f->isKey;
    auto ver = MakeField(QStringLiteral("VER"), QStringLiteral("INTEGER"), 9, QStringLiteral("VER"));
    ver->defValue = QStringLiteral("0");
    ver->isKey = !hasKey;
    ver->nameType.clear();
    append(std::move(ver));
    auto usrI = MakeField(QStringLiteral("USR_I"), QStringLiteral("INTEGER"), 9, QStringLiteral("USR_I"));
    usrI->defValue = QStringLiteral("0");
    usrI->nameType.clear();
    append(std::move(usrI));
    auto usrS = MakeField(QStringLiteral("USR_S"), QStringLiteral("CHAR"), 32, QStringLiteral("USR_S"));
    usrS->nameType.clear();
    append(std::move(usrS));
    auto usrSgn = MakeField(QStringLiteral("USR_SGN"), QStringLiteral("CHAR"), 1, QStringLiteral("USR_SGN"));
    usrSgn->nameType.clear();
    append(std::move(usrSgn));
}

// All three tables depend on SEC_SETTLECODE: when it is absent, none of them is added. The
// captions of the REPOTERM fields are taken from the SEC_SETTLECODE fields of the same name, and
// fall back to the field name.
void TBasicMetaData::AddOwnTables() {
    TMDTableItem* settle = FindTable(QStringLiteral("SEC_SETTLECODE"));
    if (!settle) return;
    auto captionOf = [settle](const char* field) {
        TMDFieldItem* f = settle->fields.Find(QString::fromLatin1(field));
        return f ? f->caption : QString::fromLatin1(field);
    };
    auto table = [this](const QString& name, const QString& caption) {
        auto t = std::make_unique<TMDTableItem>();
        t->name = name;
        t->caption = caption;
        t->updateable = true;
        return t;
    };

    auto repoterm = table(QStringLiteral("REPOTERM"), QStringLiteral("REPO term"));
    repoterm->fields.Add(MakeField(QStringLiteral("REPOTERM"), QStringLiteral("INTEGER"), 16, captionOf("REPOTERM")));
    repoterm->fields.Add(MakeField(QStringLiteral("SETTLEDATE2"), QStringLiteral("DATE"), 8, captionOf("SETTLEDATE2")));

    auto translog = table(QStringLiteral("TRANSLOG"), QStringLiteral("Transaction Log"));
    translog->fields.Add(MakeField(QStringLiteral("TransNo"), QStringLiteral("INTEGER"), 16, QStringLiteral("#")));
    translog->fields.Add(MakeField(QStringLiteral("Sent"), QStringLiteral("TIME"), 8, QStringLiteral("Sent")));
    translog->fields.Add(MakeField(QStringLiteral("Action"), QStringLiteral("CHAR"), 80, QStringLiteral("Action")));
    translog->fields.Add(
        MakeField(QStringLiteral("Parameters"), QStringLiteral("TEXT"), 64, QStringLiteral("Parameters")));
    translog->fields.Add(
        MakeField(QStringLiteral("ExecTime"), QStringLiteral("INTEGER"), 8, QStringLiteral("Exec. time, ms")));
    translog->fields.Add(MakeField(QStringLiteral("Status"), QStringLiteral("INTEGER"), 4, QStringLiteral("Status")));
    translog->fields.Add(
        MakeField(QStringLiteral("Reply"), QStringLiteral("CHAR"), 512, QStringLiteral("Trading System Reply")));

    auto bridge = table(QStringLiteral("BRIDGE_CLIENTS"), QStringLiteral("Bridge clients"));
    bridge->fields.Add(MakeField(QStringLiteral("CODE"), QStringLiteral("CHAR"), 12, QStringLiteral("Code"), false));
    bridge->fields.Add(MakeField(QStringLiteral("NAME"), QStringLiteral("CHAR"), 255, QStringLiteral("Name")));

    // Each unique_ptr is moved into tables_, so repoterm, translog and bridge are null after the
    // loop.
    for (auto* t : {&repoterm, &translog, &bridge}) {
        AppendCommonFields(**t);
        tables_.Add(std::move(*t));
    }
}

// Called only when the language index is 2, after types and transactions are loaded. Constant
// captions are replaced only on an exact match. The field and parameter texts go through each pair
// in array order, replacing only the first occurrence, so a later pair sees the text an earlier
// pair produced.
void TBasicMetaData::AdjustUkrainian() {
    for (const auto& type : types_)
        for (const auto& c : type->consts)
            if (c->caption == QStringLiteral("Багатобічний")) c->caption = QStringLiteral("Угода");
    if (TMDTransactionItem* t = FindTransaction(QStringLiteral("CHANGE_LANGUAGE")))
        t->caption = t->description = QStringLiteral("Налаштування мови для повідомлень ТС");
    if (TMDTransactionItem* t = FindTransaction(QStringLiteral("ASSET_WITHDRAWAL")))
        t->caption = t->description = QStringLiteral("Введення заявки на розблокування");

    static const std::pair<const char*, const char*> captions[] = {
        {"Прибутковість", "Дохідність"},
        {"прибутковість", "дохідність"},
        {"Покупка план.", "Купівля план."},
        {"на покупку", "на купівлю"},
        {"Обсяг в останньої", "Обсяг в останній"},
        {"До останнього пребуд. дня", "До останньої попередніх днів"},
        {"Остання попереднього дня", "Остання попередніх днів"},
        {"Сума повернення РЕПО", "Сума до сплати для викупу РЕПО"},
    };
    static const std::pair<const char*, const char*> descriptions[] = {
        {"у грн.", "у валюті розрахунку"},
        {"в грн.", "у валюті розрахунку"},
        {"прибутковість", "дохідність"},
        {"на покупку", "на купівлю"},
        {"зроблених угод", "укладених угод"},
        {"зробив угоду", "уклав угоду"},
        {"притягнутих", "залучених"},
        {"Прибутковість", "Дохідність"},
        {"Час висновку останньої угоди", "Час останньої угоди"},
        {"розраховуючи на один папір,", "з розрахунку на один інструмент,"},
        {" (без обліку комісійного збору Біржі й % доходу)", ""},
        {"Статус заявки на реєстрацію адресної угоди", "Статус заявки"},
        {"РЕПО коштів, за станом на поточну дату", "РЕПО коштів"},
        {" розрахунковій палаті", ""},
        {"Ціна останньої угоди попереднього торговельного дня", "Ціна останньої угоди попередніх торговельних днів"},
        {"Зміна ціни останньої угоди стосовно ціни останньої угоди попереднього торговельного",
         "Зміна ціни останньої угоди стосовно ціни останньої угоди попередніх торговельних днів"},
    };
    auto adjust = [](TMDFields& fields) {
        for (const auto& f : fields) {
            for (const auto& [from, to] : captions)
                ReplaceFirst(f->caption, QString::fromUtf8(from), QString::fromUtf8(to));
            for (const auto& [from, to] : descriptions)
                ReplaceFirst(f->description, QString::fromUtf8(from), QString::fromUtf8(to));
            // This exact-match check runs after the substitutions above, so it compares the
            // description as already rewritten.
            if (f->description == QStringLiteral("Ціна за один цінний папір"))
                f->description = QStringLiteral("Ціна за один лот");
        }
    };
    for (const auto& t : tables_) {
        adjust(t->fields);
        adjust(t->params);
    }
    for (const auto& t : transactions_) adjust(t->params);
}

// The layout is checked before any list is cleared, so a rejected text keeps the previous tables,
// transactions and types. A text that passes is rebuilt in a fixed order: the locally defined
// tables need SEC_SETTLECODE, and the Ukrainian pass needs every list in place.
void TBasicMetaData::LoadText(const QByteArray& text, const QString& fileName) {
    // Parsing without exceptions: invalid text yields a value that is not an object, so the
    // version stays empty and the format error below is raised.
    const TJson json = TJson::parse(text.constBegin(), text.constEnd(), nullptr, false);
    const QString version = json.is_object() ? Str(json, "version").trimmed() : QString();
    if (version.isEmpty() || !json.contains("tables") || !json.contains("transactions") || !json.contains("types") ||
        !json["tables"].is_array() || !json["transactions"].is_array() || !json["types"].is_array()) {
        throw Exception(Format(GetText(QStringLiteral("MetaData"), QStringLiteral("FormatError"),
                                       QStringLiteral("Ошибочный формат файла метаданных \"%s\".")),
                               {fileName}));
    }
    version_ = version;

    tables_.Clear();
    for (const TJson& o : json["tables"]) {
        if (!o.is_object()) continue;
        auto t = std::make_unique<TMDTableItem>();
        t->name = Str(o, "name").trimmed().toUpper();
        t->caption = Str(o, "caption");
        t->description = Str(o, "description");
        t->updateable = Bool(o, "updateable");
        t->isOrderbook = Bool(o, "isOrderbook");
        t->clearOnUpdate = Bool(o, "clearOnUpdate");
        // Common fields are appended to the fields only, never to the params.
        ReadFields(o.contains("fields") ? o["fields"] : TJson(), t->fields);
        AppendCommonFields(*t);
        ReadFields(o.contains("params") ? o["params"] : TJson(), t->params);
        tables_.Add(std::move(t));
    }
    AddOwnTables();
    // The server's key on these five fields is replaced by VER. This has to be forced here,
    // because AppendCommonFields does not make VER a key when another key field exists.
    if (TMDTableItem* book = FindTable(QStringLiteral("EXT_ORDERBOOK"))) {
        for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "PRICE", "ACTIVATIONTIME"})
            if (TMDFieldItem* f = book->fields.Find(QString::fromLatin1(name))) f->isKey = false;
        if (TMDFieldItem* ver = book->fields.Find(QStringLiteral("VER"))) ver->isKey = true;
    }

    transactions_.Clear();
    for (const TJson& o : json["transactions"]) {
        if (!o.is_object()) continue;
        auto t = std::make_unique<TMDTransactionItem>();
        t->name = Str(o, "name").trimmed().toUpper();
        t->caption = Str(o, "caption");
        t->description = Str(o, "description");
        ReadFields(o.contains("params") ? o["params"] : TJson(), t->params);
        transactions_.Add(std::move(t));
    }

    types_.Clear();
    for (const TJson& o : json["types"]) {
        if (!o.is_object()) continue;
        auto t = std::make_unique<TMDTypeItem>();
        t->name = Str(o, "name").trimmed();
        t->caption = Str(o, "caption");
        t->description = Str(o, "description");
        t->kind = Str(o, "kind");
        t->size = Int(o, "size");
        if (o.contains("consts") && o["consts"].is_array()) {
            for (const TJson& c : o["consts"])
                if (c.is_object()) t->consts.AddConst(Str(c, "name"), Str(c, "value"), Str(c, "caption"));
        }
        types_.Add(std::move(t));
    }
    // A type defined locally rather than by the server, with the value "S" for outgoing and "R"
    // for incoming messages. Its captions come from GetText, so they follow the interface
    // language.
    auto own = std::make_unique<TMDTypeItem>();
    own->name = QStringLiteral("TMsgSentRecv");
    own->kind = QStringLiteral("GROUP");
    own->size = 1;
    own->caption = GetText(QStringLiteral("config.xml"), QStringLiteral("Enum.MsgSentRecv.Caption"),
                           QStringLiteral("Incoming/outgoing message"));
    own->consts.AddConst(QStringLiteral("Out"), QStringLiteral("S"),
                         GetText(QStringLiteral("config.xml"), QStringLiteral("Enum.MsgSentRecv.Sent.LongName"),
                                 QStringLiteral("Outgoing")));
    own->consts.AddConst(QStringLiteral("In"), QStringLiteral("R"),
                         GetText(QStringLiteral("config.xml"), QStringLiteral("Enum.MsgSentRecv.Recv.LongName"),
                                 QStringLiteral("Incoming")));
    types_.Add(std::move(own));

    if (LanguageIndex() == 2) AdjustUkrainian();
}

// A file that cannot be opened throws before psLoading is set. Any std::exception sets psIdle,
// even when an earlier load succeeded, and is logged; it is also shown unless quietLoad_ is set.
bool TBasicMetaData::Load() {
    try {
        QFile file(FileName());
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(Format(QStringLiteral("Can not read file \"%s\"."), {FileName()}));
        SetState(psLoading);
        LoadText(file.readAll(), FileName());
        SetState(psLoaded);
        return true;
    } catch (const std::exception& e) {
        SetState(psIdle);
        ::LogError(QStringLiteral("MetaData.DoOnInitialization error"), e);
        if (!quietLoad_) ShowError(QStringLiteral("MetaData.DoOnInitialization error: ") + ExceptionMessage(e));
        return false;
    }
}

// RemoveConst does nothing when the type is missing, so a file without these types passes
// unchanged.
void TBasicMetaData::RemoveObsoleteConsts() {
    RemoveConst(QStringLiteral("TQuoteBasis"), QStringLiteral("A"));
    for (const char* value : {"8", "A", "B", "C", "M"})
        RemoveConst(QStringLiteral("TSecType"), QString::fromLatin1(value));
}

// ---- TMetaData ----

TMetaData::TMetaData()
    : StatusText(GetText(QStringLiteral("Consts"), QStringLiteral("LoadingMetadata"),
                         QStringLiteral("Loading Table Metadata..."))) {}

// Only the first 32 bytes are read, and the marker must appear exactly with no spaces. It is 11
// bytes long, so it must start by byte 7 for all 14 version bytes to fall inside the head: a
// marker at byte 1 leaves bytes 12 to 25 to compare. Any version that is not 14 characters, an
// empty one included, never matches.
bool TMetaData::CheckMetaVersion(const QString& fileName, const QString& version) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(32);
    const QByteArray marker = "\"version\":\"";
    const int at = head.indexOf(marker);
    if (at < 0) return false;
    const QByteArray found = head.mid(at + marker.size(), 14);
    return found.size() == 14 && QString::fromUtf8(found) == version;
}

// Returns false without a message when ExecuteMetadata fails. Otherwise the lines are joined with
// CRLF, a final CRLF is added, and the whole is written in one atomic write. The result is whether
// the file exists afterwards.
bool TMetaData::Download() {
    try {
        if (!User || !UserClient) throw Exception(QStringLiteral("Nobody is logged on."));
        QStringList lines;
        if (!UserClient->ExecuteMetadata(User->SessionId(), lines)) return false;
        WriteFileAtomic(FileName(), lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        return QFile::exists(FileName());
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("MetaData.DoCacheMetaData error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

// InitFileNames must run first, because FileName and the saved text language used below come from
// it. When the publish returns false, Init stops without loading.
bool TMetaData::Init() {
    InitFileNames();
    const bool go = PublishToFirst<TOnInitialization>([this](TOnInitialization& e) {
        e.Status = StatusText;
        e.Progress = -1;
    });
    if (!go) return false;
    bool current = false;
    // An error while checking counts as "not current", so it leads to a download.
    try {
        current = CheckMetaVersion(FileName(), User ? User->MetadataVersion() : QString());
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("MetaData.CheckMetaVersion error"), e);
        ShowError(ExceptionMessage(e));
    }
    bool downloaded = false;
    // A failed download ends Init, so nothing is loaded from an outdated file.
    if (!current) {
        if (!Download()) return false;
        downloaded = true;
    }
    bool loaded;
    if (downloaded) {
        loaded = Load();
    } else {
        // A stored file that does not load is fetched once more.
        quietLoad_ = true;
        loaded = Load();
        // Load catches std::exception itself, so this reset is reached after both success and
        // failure.
        quietLoad_ = false;
        if (!loaded) {
            Log(QStringLiteral("MetaData: the stored file did not load; downloading it again."), llWarning);
            loaded = Download() && Load();
        }
    }
    // Constants are removed only after a successful load, since a failed load may have left the
    // lists from an earlier load or empty.
    if (loaded) RemoveObsoleteConsts();
    return loaded;
}
