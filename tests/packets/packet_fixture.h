#pragma once

// A logged-on terminal (the simulator's securities and their price decimals), a folder for
// packet files and ways to fill packets by hand.

#include "table_fixture.h"

#include "packets/packet.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>

class TPacketsTest : public TTablesTest {
protected:
    void SetUp() override;
    // A file in the test's own folder.
    QString FilePath(const QString& name) const;
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    // The error messages shown, joined.
    QString Errors() const;
};

// Appends a record with the values given (characters for CHAR fields) and a GUID of its own.
void AddRecord(TPacket& packet, std::initializer_list<std::pair<const char*, QVariant>> values);
// A field of a 0-based row as its text.
QString Cell(const TPacket& packet, int row, const char* field);
