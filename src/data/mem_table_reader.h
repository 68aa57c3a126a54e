#pragma once

// Reads one server table into a memory table for a dialog: "read" with
// parameters, "table" without. The caller declares the memory table's fields
// from the metadata first; fields it did not declare must not come in the rows.

#include <QString>
#include <QStringList>

class TBasicMetaData;
class TMemTable;

// Replaces the memory table's records with the server's rows. When the request
// fails the table is left as it was. False unless every row was read in full.
bool MakeMemTable(const QString& tableName, const QString& params, TMemTable& table);

// The parse alone: the record strings of a table described by the metadata.
// A row that breaks off on an error is removed; the rows before it stay.
bool FillMemTable(const TBasicMetaData* meta, const QString& tableName, const QStringList& records, TMemTable& table);
