// The server's self-description: tables with their fields, enumerations and transactions,
// served in the caption language of the session.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ravo::sim {

enum class Language { English = 0, Russian = 1, Ukrainian = 2 };
using Texts = std::array<std::string, 3>;

// "English", "Russian" or "Ukrainian" as the log-on sends them; anything else is English.
Language languageFromName(std::string_view name);

struct FieldDef {
    std::string name, type, enumType, defValue;
    int size = 0, decimals = 0;
    bool key = false, visible = false, secCode = false;
    Texts caption, description;
};

struct TableDef {
    std::string name;
    Texts caption, description;
    bool updateable = false, orderbook = false, clearOnUpdate = false;
    std::vector<FieldDef> fields, params;
    std::unordered_map<std::string, int> index;  // field name -> number

    int fieldIndex(std::string_view name) const;  // -1 when absent
};

struct ConstDef {
    std::string value;
    Texts name, caption;
};

struct TypeDef {
    std::string name, kind;
    int size = 0;
    Texts caption;
    std::vector<ConstDef> consts;
};

struct TransactionDef {
    std::string name;
    Texts caption, description;
    std::vector<FieldDef> params;
};

class Metadata {
public:
    // Parses the description; throws std::runtime_error naming what is wrong.
    static std::shared_ptr<const Metadata> parse(std::string_view sourceText);

    const TableDef* table(std::string_view name) const;  // by upper-case name
    const TypeDef* type(std::string_view name) const;    // case-insensitive
    const TransactionDef* transaction(std::string_view name) const;
    const std::vector<TableDef>& tables() const { return tables_; }
    const std::vector<TypeDef>& types() const { return types_; }
    const std::vector<TransactionDef>& transactions() const { return transactions_; }

    // 14 characters; changes whenever the description changes.
    const std::string& version() const { return version_; }
    // The answer of the resource metadata: compact JSON beginning {"version":"<version>".
    const std::string& rendered(Language lang) const { return rendered_[static_cast<int>(lang)]; }

private:
    std::vector<TableDef> tables_;
    std::vector<TypeDef> types_;
    std::vector<TransactionDef> transactions_;
    std::unordered_map<std::string, std::size_t> tableIndex_, typeIndex_, transactionIndex_;
    std::string version_;
    std::array<std::string, 3> rendered_;

    void render();
};

}  // namespace ravo::sim
