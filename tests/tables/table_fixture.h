#pragma once

// A logged-on terminal with a filled cache, and ways to put chosen rows into cache tables.

#include "logon_fixture.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// An order of FIRM01's account T010001 on EQBR PLAG, entered on the server as the user; its number.
int64_t EnterOrder(ravo::sim::Server& server, const char* user, char side, int64_t price, int64_t quantity);

class TBaseParamSet;
enum class TParamSetKind;
// A set of the kind, initialised, with the fields given.
std::unique_ptr<TBaseParamSet> MakeSet(TParamSetKind kind,
                                       std::initializer_list<std::pair<const char*, QVariant>> values);

class TTablesTest : public TLogonTest {
protected:
    void SetUp() override;
    // Runs one statement on the cache and commits; values bound by name.
    void Exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values = {});
    // The same with values bound in order to :P1, :P2 ...
    void Exec(const QString& sql, std::initializer_list<QVariant> values);
    // Reader's thread only.
    static void ExecOnReader(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values);
    // The SQL name of a server table's cache table.
    QString CacheAlias(const QString& name, const QString& params = QString());
};
