/*
 * Turns a JSON description of tables, enumeration types and transactions into a Metadata object,
 * checking it along the way, and prepares the answer in all three caption languages at once.
 * Metadata::parse reads the tables, then the types, then the transactions into vectors, each with
 * a map from name to position. It then checks every table field's enumeration against the types,
 * hashes the source text into a 14-digit version and calls render, which stores one compact JSON
 * string per language. Lookups then go through those maps, and parse hands the object out as
 * const.
 */
#include "metadata.h"

#include "text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <stdexcept>

namespace ravo::sim {

using ojson = nlohmann::ordered_json;

namespace {

// These are the only values a field's type may take. The match is exact and case-sensitive,
// because readField does not upper-case the type.
const std::set<std::string> kFieldTypes = {"CHAR", "TEXT", "INTEGER", "FIXED", "FLOAT", "DATE", "TIME"};

// Takes exactly a three-element array, indexed like Language: English, then Russian, then
// Ukrainian. A non-string element makes get throw a json exception, which parse rewraps.
Texts readTexts(const ojson& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error(where + ": three texts expected");
    Texts t;
    for (int i = 0; i < 3; ++i) t[i] = j[i].get<std::string>();
    return t;
}

// A field is a positional array: name, type, size, decimals, flag letters, enumeration type,
// captions, and an optional eighth object with "def" and "desc". A flag is set when its letter K,
// V or S appears anywhere in the string, so order and other letters do not matter.
FieldDef readField(const ojson& j, const std::string& where) {
    if (!j.is_array() || j.size() < 7 || j.size() > 8) throw std::runtime_error(where + ": malformed field");
    FieldDef f;
    // Names are trimmed and upper-cased, so duplicates that differ only in case or blanks are
    // caught. fieldIndex must therefore be given the upper-case name.
    f.name = upper(trim(j[0].get<std::string>()));
    f.type = j[1].get<std::string>();
    f.size = j[2].get<int>();
    f.decimals = j[3].get<int>();
    std::string flags = j[4].get<std::string>();
    f.key = flags.find('K') != std::string::npos;
    f.visible = flags.find('V') != std::string::npos;
    f.secCode = flags.find('S') != std::string::npos;
    f.enumType = j[5].get<std::string>();
    f.caption = readTexts(j[6], where + "." + f.name);
    // Descriptions start as a copy of the captions and are replaced only when the optional object
    // carries "desc".
    f.description = f.caption;
    if (j.size() == 8) {
        const ojson& x = j[7];
        if (x.contains("def")) f.defValue = x["def"].get<std::string>();
        if (x.contains("desc")) f.description = readTexts(x["desc"], where + "." + f.name);
    }
    // Validation runs after reading so the message can name the field. The name must be 1 to 31
    // characters after trimming.
    if (f.name.empty() || f.name.size() > 31) throw std::runtime_error(where + ": bad field name " + f.name);
    if (!kFieldTypes.count(f.type)) throw std::runtime_error(where + "." + f.name + ": unknown type " + f.type);
    // A default that contains a single quote is refused.
    if (f.defValue.find('\'') != std::string::npos)
        throw std::runtime_error(where + "." + f.name + ": a default may not hold a quote");
    return f;
}

// A null or absent list gives no fields. Names must be unique within one list, so a table's fields
// and its params are checked separately.
std::vector<FieldDef> readFields(const ojson& arr, const std::string& where) {
    std::vector<FieldDef> r;
    std::set<std::string> seen;
    if (arr.is_null()) return r;
    for (const auto& j : arr) {
        r.push_back(readField(j, where));
        if (!seen.insert(r.back().name).second) throw std::runtime_error(where + ": duplicate field " + r.back().name);
    }
    // The limit is tested only after every entry has been read, so in a list of more than 100
    // entries a malformed or duplicate entry is reported first.
    if (r.size() > 100) throw std::runtime_error(where + ": more than 100 fields cannot be numbered");
    return r;
}

// Builds one field's object for one language. ordered_json keeps this key order in the output.
// flags, enumPtr and nameType are always written as 0 or empty.
ojson renderField(const FieldDef& f, int lang) {
    ojson j;
    j["name"] = f.name;
    j["decimals"] = f.decimals;
    j["defValue"] = f.defValue;
    j["enumType"] = f.enumType;
    j["isKey"] = f.key;
    j["flags"] = 0;
    j["enumPtr"] = "";
    j["isSecCode"] = f.secCode;
    j["type"] = f.type;
    j["size"] = f.size;
    j["nameType"] = "";
    j["caption"] = f.caption[lang];
    j["description"] = f.description[lang];
    j["isVisible"] = f.visible;
    return j;
}

// This is 64-bit FNV-1a over the raw bytes: each byte is xored in, then the hash is multiplied.
// Reformatting the source therefore feeds different bytes and normally yields a different version.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// The name is trimmed and upper-cased before comparing, so " russian " gives Russian. Any other
// text, including an empty one, falls back to English.
Language languageFromName(std::string_view name) {
    std::string n = upper(trim(name));
    if (n == "RUSSIAN") return Language::Russian;
    if (n == "UKRAINIAN") return Language::Ukrainian;
    return Language::English;
}

// Exact lookup in the map that parse fills with upper-cased names. Unlike Metadata::type, this
// does no case folding.
int TableDef::fieldIndex(std::string_view name) const {
    auto it = index.find(std::string(name));
    return it == index.end() ? -1 : it->second;
}

std::shared_ptr<const Metadata> Metadata::parse(std::string_view sourceText) {
    auto md = std::make_shared<Metadata>();
    ojson src;
    try {
        // Syntax errors are rethrown as std::runtime_error with a "metadata: " prefix.
        src = ojson::parse(sourceText);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("metadata: ") + e.what());
    }
    try {
        // at() throws when "tables", "types" or "transactions" is missing, so all three sections
        // are required, though each may be empty. These json exceptions are caught and rewrapped
        // below.
        for (const auto& t : src.at("tables")) {
            TableDef td;
            td.name = upper(trim(t.at("name").get<std::string>()));
            td.caption = readTexts(t.at("caption"), td.name);
            td.description = readTexts(t.at("description"), td.name);
            // flags, fields and params are optional. value() supplies an empty string or a null
            // json, and readFields turns null into an empty list.
            std::string flags = t.value("flags", "");
            td.updateable = flags.find('U') != std::string::npos;
            td.orderbook = flags.find('O') != std::string::npos;
            td.clearOnUpdate = flags.find('C') != std::string::npos;
            td.fields = readFields(t.value("fields", ojson()), td.name);
            td.params = readFields(t.value("params", ojson()), td.name + " params");
            // Only fields are numbered for fieldIndex, not params. A field's number is its
            // position in the vector.
            for (std::size_t i = 0; i < td.fields.size(); ++i) td.index[td.fields[i].name] = static_cast<int>(i);
            // Only tables are checked for duplicate names. For types and transactions, a later
            // entry with the same name overwrites the map entry, while both entries stay in the
            // vector.
            if (md->tableIndex_.count(td.name)) throw std::runtime_error("duplicate table " + td.name);
            md->tableIndex_[td.name] = md->tables_.size();
            md->tables_.push_back(std::move(td));
        }
        for (const auto& t : src.at("types")) {
            TypeDef ty;
            // The type's name keeps its case for rendering. Its map key is upper-cased, which
            // makes type() case-insensitive.
            ty.name = trim(t.at("name").get<std::string>());
            ty.kind = t.at("kind").get<std::string>();
            ty.size = t.at("size").get<int>();
            ty.caption = readTexts(t.at("caption"), ty.name);
            for (const auto& c : t.at("consts")) {
                // Each constant is [value, names, captions]. The value's length in characters may
                // not exceed the type's size.
                ConstDef cd{c.at(0).get<std::string>(), readTexts(c.at(1), ty.name), readTexts(c.at(2), ty.name)};
                if (static_cast<int>(cd.value.size()) > ty.size)
                    throw std::runtime_error(ty.name + ": constant wider than the type");
                ty.consts.push_back(std::move(cd));
            }
            md->typeIndex_[upper(ty.name)] = md->types_.size();
            md->types_.push_back(std::move(ty));
        }
        for (const auto& t : src.at("transactions")) {
            TransactionDef tr;
            tr.name = upper(trim(t.at("name").get<std::string>()));
            tr.caption = readTexts(t.at("caption"), tr.name);
            tr.description = readTexts(t.at("description"), tr.name);
            tr.params = readFields(t.value("params", ojson()), tr.name);
            md->transactionIndex_[tr.name] = md->transactions_.size();
            md->transactions_.push_back(std::move(tr));
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("metadata: ") + e.what());
    }
    // This runs after every section has been read, so a field may name a type defined later in the
    // source. Table fields and table params are checked; transaction params are not.
    for (const auto& t : md->tables_)
        for (const auto* list : {&t.fields, &t.params})
            for (const auto& f : *list)
                if (!f.enumType.empty() && !md->type(f.enumType))
                    throw std::runtime_error(t.name + "." + f.name + ": unknown enumeration " + f.enumType);

    char ver[32];
    // Taking the hash modulo 10^14 and zero-padding always gives exactly 14 digits. For example, a
    // remainder of 42 prints as 00000000000042.
    std::snprintf(ver, sizeof ver, "%014llu", static_cast<unsigned long long>(fnv1a(sourceText) % 100000000000000ull));
    md->version_ = ver;
    // render must come after version_ is set, because each rendered document starts with it.
    md->render();
    return md;
}

void Metadata::render() {
    // Makes one pass per Language value 0 to 2. Each Texts member contributes the entry at [lang].
    for (int lang = 0; lang < 3; ++lang) {
        ojson root;
        root["version"] = version_;
        ojson tables = ojson::array();
        for (const auto& t : tables_) {
            ojson j;
            j["name"] = t.name;
            j["caption"] = t.caption[lang];
            j["description"] = t.description[lang];
            j["updateable"] = t.updateable;
            j["isOrderbook"] = t.orderbook;
            j["clearOnUpdate"] = t.clearOnUpdate;
            j["fields"] = ojson::array();
            for (const auto& f : t.fields) j["fields"].push_back(renderField(f, lang));
            // A table gets a params key only when it has params, whereas every transaction gets a
            // params array, even an empty one.
            if (!t.params.empty()) {
                j["params"] = ojson::array();
                for (const auto& f : t.params) j["params"].push_back(renderField(f, lang));
            }
            tables.push_back(std::move(j));
        }
        root["tables"] = std::move(tables);
        ojson transactions = ojson::array();
        for (const auto& t : transactions_) {
            ojson j;
            j["name"] = t.name;
            j["caption"] = t.caption[lang];
            j["description"] = t.description[lang];
            j["params"] = ojson::array();
            for (const auto& f : t.params) j["params"].push_back(renderField(f, lang));
            transactions.push_back(std::move(j));
        }
        root["transactions"] = std::move(transactions);
        ojson types = ojson::array();
        for (const auto& t : types_) {
            ojson j;
            j["name"] = t.name;
            j["caption"] = t.caption[lang];
            j["description"] = t.caption[lang];
            j["kind"] = t.kind;
            j["size"] = t.size;
            j["consts"] = ojson::array();
            for (const auto& c : t.consts)
                j["consts"].push_back({{"name", c.name[lang]}, {"value", c.value}, {"caption", c.caption[lang]}});
            types.push_back(std::move(j));
        }
        root["types"] = std::move(types);
        // dump() with no indent yields the compact single-line form that rendered() returns.
        rendered_[lang] = root.dump();
    }
}

// No case folding here: the name must already be upper case. The pointer refers into tables_,
// which is not modified after parse.
const TableDef* Metadata::table(std::string_view name) const {
    auto it = tableIndex_.find(std::string(name));
    return it == tableIndex_.end() ? nullptr : &tables_[it->second];
}

// The argument is upper-cased to match the upper-cased keys, so any spelling of case finds the
// type.
const TypeDef* Metadata::type(std::string_view name) const {
    auto it = typeIndex_.find(upper(name));
    return it == typeIndex_.end() ? nullptr : &types_[it->second];
}

// Upper-cases the argument the same way type() does, so transaction lookups are case-insensitive.
const TransactionDef* Metadata::transaction(std::string_view name) const {
    auto it = transactionIndex_.find(upper(name));
    return it == transactionIndex_.end() ? nullptr : &transactions_[it->second];
}

}  // namespace ravo::sim
