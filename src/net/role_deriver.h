#pragma once

// How the log-on finds the user's role: the access manager answers.

#include <QString>

class TRole;

class IRoleDeriver {
public:
    virtual ~IRoleDeriver() = default;
    // The role for the firm type followed by the user type; null (after its own message) when none fits.
    virtual TRole* DeriveRole(const QString& typeText) = 0;
    virtual QString RoleName(const TRole* role) const = 0;
    // The role as people read it, in the interface language.
    virtual QString RoleCaption(const TRole* role) const = 0;
};

extern IRoleDeriver* RoleDeriver;
