#pragma once

// A parameter set: the values of one server transaction, or of one server
// table's key, as a one-record memory table. Here the part that tables and
// their windows use; transactions complete it.

#include "core/json_fwd.h"
#include "memtable/memory_table.h"

#include <QString>
#include <QStringList>

#include <memory>

class TTransaction;

class TBaseParamSet : public TMemTable {
public:
    TBaseParamSet();

    bool ShowResult = true;
    bool AutoAppend = true;
    int DialogMode = 0;
    int MessageKind = 2;
    QString ConfirmVerb;
    int ConfirmMode = 0;
    void SetConfirm(bool value) {
        confirm_ = value;
        ConfirmMode = 1;
    }
    bool OwnConfirm() const { return confirm_; }

    // The window title of a book's set and the parameter text its server table is subscribed under.
    virtual QString GetTitle() const { return QString(); }
    virtual QString GetKeyText() const { return QString(); }
    virtual QString TranName() const { return QString(); }
    virtual QString ExtraFieldDefs() const;
    // CR LF separated names of the fields the confirmation lists, in display order; empty: never confirmed.
    virtual QString ConfirmFields() const { return QString(); }
    // Sets the initial flags; the constructor's work, again for a reused set.
    virtual void AfterCreate();
    virtual void BeforeDestroy() {}
    // The "ParamSet" array of the records.
    virtual void DoSave(TJson& json) const;
    // The same in two steps, for a save written off the owner's thread: the values taken from the
    // records (the owner's part, kept short), then the array made of them on any thread.
    struct TSavedValues;
    std::shared_ptr<const TSavedValues> TakeSavedValues() const;
    static void DoSave(const TSavedValues& values, TJson& json);
    virtual void DoLoad(const TJson& json, bool clear);
    // Declares the fields, names the table and appends its one record.
    virtual void Init();
    // Copies the values into the transaction's parameters.
    virtual void FillTransaction(TTransaction& transaction) const;
    // Completes the set after a table row was copied into it.
    virtual void Prepare() {}
    // Prepare in two steps, for a caller that reads off the main thread: the server table and the
    // parameters Prepare would read (false when it reads nothing from the server), then Prepare
    // with the records that read gave.
    virtual bool PrepareRead(QString& table, QString& params) const {
        (void)table;
        (void)params;
        return false;
    }
    virtual void PrepareFrom(const QStringList& records) { (void)records; }

    // The current record of another table copied field by field (errors logged).
    void AssignRecord(const TMemTable& source);
    bool Equals(const TMemTable* other) const;
    // By ConfirmMode: the profile's ConfirmTrans, the own flag, or never.
    bool NeedConfirm() const;

    // A fresh GUID without braces (36 characters).
    static QString NewGuid();
    // The text of a field, trimmed; empty when the set has no such field or no record.
    QString Text(const QString& name) const;
    // A field's value as a transaction parameter takes it: integers as decimal text, floating
    // values without an exponent, date-times as the parameter values hold them; empty for a
    // NULL or missing field and for the character of code 0.
    QString ValueText(const QString& name) const;
    // No field, NULL, an empty text or character of code 0, or a zero date-time.
    bool IsEmptyValue(const QString& name) const;

protected:
    // Declares the parameter fields of a server table, then the extra lines; false when
    // the metadata has no such table.
    bool DeclareTableParams(const QString& tableName, const QString& extraFieldDefs);
    // The same from the table's own fields.
    bool DeclareTableFields(const QString& tableName, const QString& extraFieldDefs);
    void AppendFirstRecord();

    // What FillTransaction uses. A value set this way clears the parameter's empty mark.
    static void Put(TTransaction& transaction, const QString& param, const QString& text);
    static void PutEmpty(TTransaction& transaction, const QString& param);
    // The field of the parameter's name; a set without that field leaves the parameter alone.
    void PutField(TTransaction& transaction, const QString& name) const;
    // Only the field's first character.
    void PutChar(TTransaction& transaction, const QString& name) const;
    // One value converted by the target's type (what AssignRecord does per field).
    static void CopyFieldValue(TMemField& target, const TMemField& source);
    // The parameter's current value, or empty when it has none.
    static QString ParamValue(TTransaction& transaction, const QString& param);
    static bool ParamIsEmpty(TTransaction& transaction, const QString& param);

private:
    bool confirm_ = false;
};

// Names or declarations joined by CR LF.
QString JoinLines(const QStringList& lines);

// Pads a value on the right with blanks to a width; a longer value is kept whole.
QString PadKey(const QString& value, int width);
