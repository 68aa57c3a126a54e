/*
 * Loads a role catalogue from an embedded JSON resource in the current language, maps a user type
 * text to one of those roles, and answers whether a role belongs to a group or may run an action.
 * Selecting a language runs Init, which reads the whole catalogue into plain structs and only then
 * updates the role collection and rebuilds the group and action lists. Role objects are updated in
 * place, so pointers held by the lists and by callers stay valid across reloads. The group and
 * action lists hold role pointers looked up by id in the shared role collection.
 */
#include "meta/access_manager.h"

#include "core/app_folders.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/text_compare.h"
#include "core/translator.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

TAccessManager* AccessManager = nullptr;

namespace {

const QString kProductTitle = QStringLiteral("RAVO Quillet");
const QString kCatalogueResource = QStringLiteral(":/catalogues/ROLES");
// CatalogueName joins this to the languages folder to name the catalogue in error messages; the
// data itself is read from the resource.
const QString kCatalogueFile = QStringLiteral("Roles.json");

// Firm type: the first 16 characters of the type text; the user type follows.
constexpr int kFirmTypeLength = 16;

// The catalogue as read, before anything is changed.
struct TRoleData {
    QString Id;
    QString Caption;
    QString Description;
    bool Enabled = true;
};

struct TEntryData {
    QString Id;
    QStringList RoleIds;
};

struct TCatalogue {
    std::vector<TRoleData> Roles;
    std::vector<TEntryData> Groups;
    std::vector<TEntryData> Actions;
};

// Thrown for any structural problem in the catalogue, such as a missing array or an unreadable
// enabled flag.
Exception FormatError() {
    return Exception(
        Format(QStringLiteral("Invalid format permisions file \"%s\"."), {TAccessManager::CatalogueName()}));
}

// The flag is written as text; absent or empty means enabled.
bool ReadEnabled(const TJson& entry) {
    // Accepts null, boolean, integer or string: " FALSE " and "0" give false, "" and "2" give
    // true, while "yes" or 1.5 throw.
    auto it = entry.find("enabled");
    if (it == entry.end() || it->is_null()) return true;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->get<long long>() != 0;
    if (!it->is_string()) throw FormatError();
    const QString text = FromStd(it->get<std::string>()).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const long long number = text.toLongLong(&isNumber);
    if (isNumber) return number != 0;
    throw FormatError();
}

// The texts of one language; false when the entry has none in it.
bool ReadTexts(const TJson& entry, const QString& language, TRoleData& role) {
    // Only the first text object of the matching language counts: if its caption and description
    // are both empty, later ones are not tried and the role is dropped.
    auto texts = entry.find("text");
    if (texts == entry.end() || !texts->is_array()) return false;
    for (const TJson& text : *texts) {
        if (!text.is_object()) continue;
        if (JsonString(text, "language").trimmed().compare(language, Qt::CaseInsensitive) != 0) continue;
        role.Caption = JsonString(text, "caption");
        role.Description = JsonString(text, "description");
        return !role.Caption.isEmpty() || !role.Description.isEmpty();
    }
    return false;
}

// Skips non-objects, entries without a non-empty roles array and entries with an empty id;
// repeated ids are kept as separate entries.
std::vector<TEntryData> ReadEntries(const TJson& array) {
    std::vector<TEntryData> entries;
    for (const TJson& entry : array) {
        if (!entry.is_object()) continue;
        auto roles = entry.find("roles");
        if (roles == entry.end() || !roles->is_array() || roles->empty()) continue;
        TEntryData data;
        data.Id = JsonString(entry, "id").trimmed();
        if (data.Id.isEmpty()) continue;
        for (const TJson& role : *roles) data.RoleIds << JsonString(role, "id").trimmed();
        entries.push_back(std::move(data));
    }
    return entries;
}

TCatalogue ReadCatalogueText(const QByteArray& text, const QString& language) {
    // Parsing runs with exceptions off, so bad syntax shows up as a discarded value rather than a
    // throw.
    TJson json = TJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded()) {
        throw Exception(
            Format(QStringLiteral("Can not read permisions file \"%s\"."), {TAccessManager::CatalogueName()}));
    }
    // All three arrays are checked before any entry is read, so a partial catalogue is rejected as
    // a whole.
    const char* arrays[] = {"roles", "groups", "actions"};
    for (const char* name : arrays) {
        if (!json.is_object() || !json.contains(name) || !json[name].is_array()) throw FormatError();
    }
    TCatalogue catalogue;
    for (const TJson& entry : json["roles"]) {
        if (!entry.is_object()) continue;
        TRoleData role;
        role.Id = JsonString(entry, "id").trimmed();
        if (role.Id.isEmpty()) continue;
        role.Enabled = ReadEnabled(entry);
        // A role dropped here is not removed by Init; an existing role object keeps its earlier
        // caption, description and enabled flag.
        if (!ReadTexts(entry, language, role)) continue;  // not offered in this language
        catalogue.Roles.push_back(std::move(role));
    }
    catalogue.Groups = ReadEntries(json["groups"]);
    catalogue.Actions = ReadEntries(json["actions"]);
    return catalogue;
}

// Without a translator, the name of language 0 is used.
QString CurrentLanguage() { return Translator ? Translator->Languages().Name() : TLanguages::NameOf(0); }

}  // namespace

// ---- TBitMask ----

void TBitMask::Parse(const QString& text) {
    // Character i sets bit i, so "0101" sets bits 1 and 3; a text that is empty, too long, or
    // holds any character other than 0 and 1 leaves no bits set.
    bits_ = 0;
    if (text.isEmpty() || text.size() > MaxLength) return;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('1')) {
            bits_ |= uint64_t{1} << i;
        } else if (c != QLatin1Char('0')) {
            bits_ = 0;
            return;
        }
    }
}

bool TBitMask::Test(std::initializer_list<int> bits) const {
    // True when any listed bit is set; an empty list gives false.
    return std::any_of(bits.begin(), bits.end(), [this](int bit) { return Has(bit); });
}

// ---- TRole, TRoleItem, TRoleList ----

void TRole::SetName(const QString& value) {
    name_ = value.trimmed();
    KeyChanged();
}

void TRoleItem::SetName(const QString& value) {
    name_ = value.trimmed();
    KeyChanged();
}

bool TRoleItem::AddRole(TRole* role) {
    if (!role || HasRole(role)) return false;
    roles_.push_back(role);
    return true;
}

bool TRoleItem::HasRole(const TRole* role) const {
    return role && std::find(roles_.begin(), roles_.end(), role) != roles_.end();
}

TRoleItem* TRoleList::AddEntry(const QString& id, const QStringList& roleIds) {
    BeginUpdate();
    TRoleItem* item = AddItem();
    // The rising counter lets Compare keep entries with equal names in the order they were added.
    item->order_ = nextOrder_++;
    item->SetName(id);
    for (const QString& roleId : roleIds) {
        // An unknown role id finds no role, and AddRole rejects the null, so the entry simply
        // lacks that role.
        if (roles_) item->AddRole(roles_->FindRole(roleId.trimmed()));
    }
    EndUpdate();
    return item;
}

bool TRoleList::Lists(const QString& id, const TRole* role) const {
    if (!role) return false;
    const TRoleItem* item = FindItem(id);
    return item && item->HasRole(role);
}

int TRoleList::Compare(const TDCollectionItem* a, const TDCollectionItem* b) const {
    const int byName = TDTypedCollection<TRoleItem>::Compare(a, b);
    if (byName != 0) return byName;
    // Names decide first; the insertion order only breaks ties.
    const int x = static_cast<const TRoleItem*>(a)->order_, y = static_cast<const TRoleItem*>(b)->order_;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void TRoleList::Clear() {
    TDTypedCollection<TRoleItem>::Clear();
    // Restarting the counter is safe because the list is empty.
    nextOrder_ = 0;
}

// ---- TAccessManager ----

TAccessManager::TAccessManager()
    : roles_(std::make_unique<TRoles>()), groups_(std::make_unique<TRoleList>(roles_.get())),
      actions_(std::make_unique<TRoleList>(roles_.get())) {
    // Registering for language selection makes every language change reload the catalogue through
    // Init.
    AddAction<TOnSelectLanguage>();
    RoleDeriver = this;
}

TAccessManager::~TAccessManager() {
    // Cleared only if still registered, so a newer manager's registration is kept.
    if (RoleDeriver == this) RoleDeriver = nullptr;
}

bool TAccessManager::ActionExecute(TDAction* action) {
    if (!action) return false;
    try {
        if (As<TOnSelectLanguage>(action)) return Init();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("AccessManager.ActionExecute error"), e);
    }
    return false;
}

QString TAccessManager::CatalogueName() {
    const QString folder = AppFolders ? AppFolders->Folder(TAppFolders::fLanguages)
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/Languages");
    return folder + QLatin1Char('/') + kCatalogueFile;
}

QByteArray TAccessManager::ReadCatalogue() const {
    QFile file(kCatalogueResource);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(Format(QStringLiteral("Can not read permisions file \"%s\"."), {CatalogueName()}));
    }
    return file.readAll();
}

bool TAccessManager::Init() {
    try {
        // Everything is read and checked before any change, so a failing catalogue leaves the
        // roles and lists as they were.
        const TCatalogue catalogue = ReadCatalogueText(ReadCatalogue(), CurrentLanguage());

        // Roles stay the same objects across loads: the user record and the
        // lists hold them.
        roles_->BeginUpdate();
        for (const TRoleData& data : catalogue.Roles) {
            // Existing roles are updated in place rather than replaced, because the lists and the
            // user record point at them.
            TRole* role = roles_->FindRole(data.Id);
            if (!role) {
                role = roles_->AddItem();
                role->SetName(data.Id);
            }
            role->SetCaption(data.Caption);
            role->SetDescription(data.Description);
            role->SetEnabled(data.Enabled);
        }
        roles_->EndUpdate();

        // Unlike roles, groups and actions are rebuilt from scratch on each load.
        auto load = [](TRoleList& list, const std::vector<TEntryData>& entries) {
            list.BeginUpdate();
            list.Clear();
            for (const TEntryData& entry : entries) list.AddEntry(entry.Id, entry.RoleIds);
            list.EndUpdate();
        };
        load(*groups_, catalogue.Groups);
        load(*actions_, catalogue.Actions);
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TAccessManager.Init error"), e);
        // The failure is logged and also shown to the user; the caller only sees false.
        ShowError(ExceptionMessage(e));
    }
    return false;
}

QString TAccessManager::RoleNameOf(const QString& typeText) {
    TBitMask f, u;
    // Example: a firm part "0001000000000000" sets bit 3; a user part "11" sets bits 0 and 1.
    f.Parse(typeText.left(kFirmTypeLength));
    // The whole user type or nothing: a text too long for the set is not cut.
    u.Parse(typeText.mid(kFirmTypeLength));

    // Checks run in order and the first match wins. For the example, the Makler and TechAdmin
    // tests fail (bit 1 is set, no bit of 9, 12, 14, 23), then bit 3 and user bit 0 match, and
    // user bit 1 gives FirmManager.
    if (f.Has(15)) return QStringLiteral("TechCenter");
    if (f.Has(8)) return QStringLiteral("Investor");
    if (f.Has(3) && !u.Has(1) && u.Test({9, 12})) return QStringLiteral("Makler");
    if (f.Has(3) && u.Has(1) && u.Test({9, 12, 14, 23})) return QStringLiteral("TechAdmin");
    if (f.Test({0, 1, 3}) && u.Has(0)) return u.Has(1) ? QStringLiteral("FirmManager") : QStringLiteral("Trader");
    return QString();
}

TRole* TAccessManager::DeriveRole(const QString& typeText) {
    try {
        const QString name = RoleNameOf(typeText);
        if (name.isEmpty()) {
            // Both failures go through one handler, which logs a warning, shows the text and
            // returns null instead of throwing.
            throw Exception(GetText(QStringLiteral("Consts"), QStringLiteral("InvalidUserTypeMain"),
                                    QStringLiteral("Invalid user type.")));
        }
        TRole* role = FindRole(name);
        // A role is found only if it is in the loaded catalogue, and it is refused when the
        // catalogue marks it disabled.
        if (!role || !role->Enabled()) {
            throw Exception(Format(GetText(QStringLiteral("Consts"), QStringLiteral("NotSuppUserTypeMain"),
                                           QStringLiteral("This user type is not supported by %s.")),
                                   {kProductTitle}));
        }
        return role;
    } catch (const std::exception& e) {
        const QString text = ExceptionMessage(e);
        Log(text, llWarning);
        ShowError(text);
    }
    return nullptr;
}

QString TAccessManager::RoleName(const TRole* role) const { return role ? role->Name() : QString(); }

QString TAccessManager::RoleCaption(const TRole* role) const { return role ? role->DisplayName() : QString(); }

bool TAccessManager::InGroup(const QString& group, const TRole* role) const { return groups_->Lists(group, role); }

bool TAccessManager::ActionAllowed(const QString& action, const TRole* role) const {
    return actions_->Lists(action, role);
}

bool TAccessManager::IsViewer(const TRole* role) {
    // Names are compared ignoring case.
    return role && (SameTextCI(role->Name(), QStringLiteral("Investor")) ||
                    SameTextCI(role->Name(), QStringLiteral("Unknown")));
}
