#pragma once

// The lookup definitions: the built-in catalogue, or the user's own "lookup.json"
// when there is one, read again at each log-on.

#include "core/dobject.h"
#include "core/exception.h"
#include "core/json.h"
#include "data/lookup.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

class TLookupManager : public TDObject {
public:
    TLookupManager();
    ~TLookupManager() override;
    bool ActionExecute(TDAction* action) override;

    // Reads the user's file when there is one, else the catalogue. A damaged file gives
    // what can be read of it (the catalogue when nothing can) and is reported once.
    bool Load();
    // Reads definitions from a JSON text; raises when the text is not a catalogue.
    // Definitions that cannot be used are left out and counted in `skipped`.
    void LoadText(const QByteArray& text, int* skipped = nullptr);
    // Writes the definitions to the user's file.
    bool Save() const;
    QByteArray SaveText() const;

    // "lookup.json" in the user's folder; empty while nobody is logged on.
    static QString FileName();
    static QByteArray CatalogueText();

    int Count() const { return static_cast<int>(items_.size()); }
    const TLookupItem* At(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    // Case ignored; null when there is none.
    const TLookupItem* Find(const QString& code) const;

    // A lookup of the definition named (the enumeration filter: the enumeration's name);
    // null when there is no such definition.
    template <class T>
    std::unique_ptr<T> CreateLookup(const QString& name) const {
        if constexpr (std::is_abstract_v<T>) {
            throw Exception(QStringLiteral("can") + QChar(96) + QStringLiteral("t create abstract lookup"));
        } else {
            const TLookupItem* item = Find(T::UsesEnumDefinition ? QStringLiteral("Enum") : name);
            if (!item) return nullptr;
            auto lookup = std::make_unique<T>();
            if (T::UsesEnumDefinition) {
                TLookupItem named = *item;
                named.TableName = name;
                lookup->Assign(named);
            } else {
                lookup->Assign(*item);
            }
            lookup->AfterAssignInit();
            return lookup;
        }
    }

private:
    std::vector<std::unique_ptr<TLookupItem>> items_;
    // The definitions as read, written back unchanged.
    TJson sources_ = TJson::array();
};

extern TLookupManager* LookupManager;

// The definition's lookup from the loaded definitions, else from the built-in catalogue (a user's
// file may lack it); raises when neither has it.
template <class T>
std::unique_ptr<T> CreateDefinedLookup(const QString& code) {
    std::unique_ptr<T> lookup;
    if (LookupManager) lookup = LookupManager->CreateLookup<T>(code);
    if (!lookup) {
        TLookupManager catalogue;
        catalogue.LoadText(TLookupManager::CatalogueText());
        lookup = catalogue.CreateLookup<T>(code);
    }
    if (!lookup) throw Exception(QStringLiteral("Lookup \"") + code + QStringLiteral("\" is not defined."));
    return lookup;
}
