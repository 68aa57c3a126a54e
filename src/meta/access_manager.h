#pragma once

// User roles and the access manager: which role the log-on gives the user,
// which groups of roles it belongs to and which actions it may use.

#include "core/collection.h"
#include "core/dobject.h"
#include "net/role_deriver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// A set of 64 bits read from a text of "0" and "1": bit i is the (i+1)-th character.
class TBitMask {
public:
    static constexpr int MaxLength = 64;

    // Clears the set, then reads 1 to 64 characters; an empty or longer text, or
    // any character other than "0" and "1", leaves the set empty.
    void Parse(const QString& text);
    // True when any of the bits is set.
    bool Test(std::initializer_list<int> bits) const;
    bool Has(int bit) const { return bit >= 0 && bit < MaxLength && (bits_ >> bit) & 1u; }
    bool IsEmpty() const { return bits_ == 0; }
    void Clear() { bits_ = 0; }
    uint32_t Low() const { return static_cast<uint32_t>(bits_); }
    uint32_t High() const { return static_cast<uint32_t>(bits_ >> 32); }

private:
    uint64_t bits_ = 0;
};

class TRole : public TDCollectionItem {
public:
    // The role id (trimmed).
    QString Name() const override { return name_; }
    void SetName(const QString& value) override;
    QString Caption() const { return caption_; }
    void SetCaption(const QString& value) { caption_ = value; }
    QString Description() const { return description_; }
    void SetDescription(const QString& value) { description_ = value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // The caption, or the description when there is no caption.
    QString DisplayName() const { return caption_.isEmpty() ? description_ : caption_; }

private:
    QString name_, caption_, description_;
    bool enabled_ = true;
};

// The known roles, sorted by id.
class TRoles : public TDTypedCollection<TRole> {
public:
    TRoles() { SetSortMode(smName); }
    // Case-insensitive, by binary search; null when unknown.
    TRole* FindRole(const QString& id) const { return Find(id); }
};

// A group or an action and the roles it lists (not owned, each at most once).
class TRoleItem : public TDCollectionItem {
public:
    QString Name() const override { return name_; }
    void SetName(const QString& value) override;
    const std::vector<TRole*>& Roles() const { return roles_; }
    // False when the role is null or already listed.
    bool AddRole(TRole* role);
    bool HasRole(const TRole* role) const;

private:
    friend class TRoleList;
    QString name_;
    std::vector<TRole*> roles_;
    int order_ = 0;  // load order: breaks ties between entries of one name
};

// Groups or action permissions, sorted by name; role ids are resolved in Roles().
// An id may have several entries: lookups find the one loaded first.
class TRoleList : public TDTypedCollection<TRoleItem> {
public:
    explicit TRoleList(TRoles* roles) : roles_(roles) { SetSortMode(smName); }
    TRoles* Roles() const { return roles_; }

    // A new entry for the id with the listed roles that are known (unknown ids are skipped).
    TRoleItem* AddEntry(const QString& id, const QStringList& roleIds);
    // The entry of the id (the first loaded one), or null.
    TRoleItem* FindItem(const QString& id) const { return Find(id); }
    // True when the id has an entry and it lists the role.
    bool Lists(const QString& id, const TRole* role) const;

    int Compare(const TDCollectionItem* a, const TDCollectionItem* b) const override;
    void Clear() override;

private:
    TRoles* roles_;
    int nextOrder_ = 0;
};

class TAccessManager : public TDObject, public IRoleDeriver {
public:
    TAccessManager();
    ~TAccessManager() override;
    // Loads again on TOnSelectLanguage, so that role texts follow the language.
    bool ActionExecute(TDAction* action) override;

    // Loads the role catalogue in the current interface language. Roles already
    // loaded are updated in place (the user record holds them); groups and
    // actions are loaded afresh. A catalogue that fails to load changes nothing.
    // Errors are logged and shown; the result is then false.
    bool Init();

    TRole* FindRole(const QString& id) const { return roles_->FindRole(id); }
    // The role of the firm type followed by the user type (16 characters of firm
    // type, then up to 64 of user type); null after a message when there is none.
    TRole* DeriveRole(const QString& typeText) override;
    // The role id.
    QString RoleName(const TRole* role) const override;
    // The role's display name in the interface language.
    QString RoleCaption(const TRole* role) const override;
    // The role name the rules give for a type text, or empty when none fits.
    static QString RoleNameOf(const QString& typeText);

    bool InGroup(const QString& group, const TRole* role) const;
    // An action without an entry is not allowed.
    bool ActionAllowed(const QString& action, const TRole* role) const;
    // The roles that only watch: "Investor" and "Unknown".
    static bool IsViewer(const TRole* role);

    TRoles& Roles() const { return *roles_; }
    TRoleList& Groups() const { return *groups_; }
    TRoleList& Actions() const { return *actions_; }

    // The name the catalogue goes by in messages: "Roles.json" in the languages folder.
    static QString CatalogueName();

protected:
    // The catalogue text: the built-in "ROLES" resource. Raises when it cannot be read.
    virtual QByteArray ReadCatalogue() const;

private:
    // Declared in this order so that the lists, which refer to the roles, go first.
    std::unique_ptr<TRoles> roles_;
    std::unique_ptr<TRoleList> groups_;
    std::unique_ptr<TRoleList> actions_;
};

extern TAccessManager* AccessManager;
