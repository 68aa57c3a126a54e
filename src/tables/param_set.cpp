#include "tables/param_set.h"

#include "meta/metadata.h"

#include <QUuid>

TBaseParamSet::TBaseParamSet() { AfterCreate(); }

void TBaseParamSet::AfterCreate() {
    ShowResult = true;
    AutoAppend = true;
    DialogMode = 0;
    MessageKind = 2;
    ConfirmVerb.clear();
    confirm_ = false;
    ConfirmMode = 0;
}

void TBaseParamSet::DoSave(TJson&) const {}
void TBaseParamSet::DoLoad(const TJson&, bool) {}
void TBaseParamSet::FillTransaction(TTransaction&) const {}
void TBaseParamSet::AssignRecord(const TMemTable&) {}
bool TBaseParamSet::Equals(const TMemTable*) const { return false; }
bool TBaseParamSet::NeedConfirm() const { return false; }

namespace {

// One field per metadata parameter that a memory table can hold, then the extra lines.
void DeclareFromParams(TMemFields& fields, const TMDFields& params, const QString& extraFieldDefs) {
    fields.BeginDeclare();
    for (const auto& p : params) {
        const int type = MemFieldTypeByName(MemTableTypeName(*p));
        if (type == mftNone) continue;
        fields.AddField(WrittenName(p->name), type, p->size)->SetDisplayLabel(p->caption);
    }
    if (!extraFieldDefs.trimmed().isEmpty()) fields.AddFieldDecls(extraFieldDefs);
    fields.EndDeclare();
}

}  // namespace

QString TBaseParamSet::ExtraFieldDefs() const {
    return QStringLiteral(
        "TEXT STRING(255)\r\nSELECTED INTEGER\r\nTRANSTATUS INTEGER\r\nPRICEDECIMALS INTEGER\r\nGUID STRING(48)");
}

void TBaseParamSet::Init() {
    TMDTransactionItem* t = MetaData ? MetaData->FindTransaction(TranName()) : nullptr;
    if (t) DeclareFromParams(*Fields(), t->params, ExtraFieldDefs());
    SetTableName(TranName());
    AppendFirstRecord();
}

bool TBaseParamSet::DeclareTableParams(const QString& tableName, const QString& extraFieldDefs) {
    TMDTableItem* t = MetaData ? MetaData->FindTable(tableName) : nullptr;
    if (!t) return false;
    DeclareFromParams(*Fields(), t->params, extraFieldDefs);
    SetTableName(tableName);
    return true;
}

void TBaseParamSet::AppendFirstRecord() {
    if (!AutoAppend || !Fields()->Declared()) return;
    Append();
    SetRecNo(1);
}

QString TBaseParamSet::NewGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString TBaseParamSet::Text(const QString& name) const {
    if (!FindField(name) || RecordCount() == 0) return QString();
    return DisplayText(name).trimmed();
}

QString PadKey(const QString& value, int width) { return value.leftJustified(width, QLatin1Char(' '), false); }
