// The exchange's messages and the log of the transactions sent from this terminal.

#include "core/translator.h"
#include "meta/metadata.h"
#include "tables/param_sets.h"
#include "tables/plain_tables.h"
#include "tables/table_texts.h"
#include "tables/translog_viewers.h"

using namespace Qt::Literals::StringLiterals;
using namespace PlainTables;

// ---- BCMESSAGES ----

TBcMessagesTable::TBcMessagesTable() {
    Bounds = QRect(0, 0, 1280, 400);
    SortFields = {{u"MSGTIME"_s, false}};
    RelatedActions = {u"ViewMessage"_s, u"SendMessage"_s};
    DefaultAction = u"ViewMessage"_s;
}

QString TBcMessagesTable::GetServerTableName() const { return u"BCMESSAGES"_s; }
QString TBcMessagesTable::GetCacheTableName() const { return u"BCMESSAGES"_s; }
int TBcMessagesTable::GetIconIndex() const { return 156; }

void TBcMessagesTable::DeclareFields() {
    const QString texts = u"config.xml"_s;
    TTrdFields& f = Fields();
    // An icon column: the status icon of the urgency code.
    f.AddEnum(u"URGENCY"_s, 56, u"TURGENCY"_s)->Include(Opts(foNoText, foOrderStatus))->SetAlignment(2);
    LookupFilter(f.Add(u"FROMUSER"_s, 78)->Include(Opts(foUser)), u"Users"_s);
    f.Add(u"MSGTIME"_s, 56);
    f.Add(u"MSGTEXT"_s, 684);
    LookupFilter(f.Add(u"TOUSER"_s, 84), u"Users"_s);
    LookupFilter(f.AddLookup(u"TOFIRM"_s, 150, QString(), u"FIRMID"_s, u"FIRMNAME"_s, u"FIRMS"_s), u"Firms"_s);
    CaptionAndHint(f.Add(u"FIRMID"_s, 80, u"TOFIRM"_s),
                   TableText(texts, u"Table.Users.FirmId.Caption"_s, u"Firm ID"_s));
    // Sent or received is relative to the user; the user's id is bound when the query is built.
    CaptionAndHint(f.AddEnum(u"SENTRECV"_s, 46, u"TMSGSENTRECV"_s),
                   TableText(texts, u"Enum.MsgSentRecv.Caption"_s, u"Incoming/outgoing message"_s))
        ->SetSqlExpr(u"iif(T0.FROMUSER=:USERID, 'S', 'R')"_s)
        ->Exclude(Opts(foValueFilter));
}

// Unread incoming messages: the viewer sets USR_I to 1 once a message was read.
bool TBcMessagesTable::IsBoldRecord() const {
    return GetRecordCount() > 0 && !IsOwnRecord() && GetInteger(u"USR_I"_s) == 0;
}

// ---- TRANSLOG ----

namespace {

// What the log's STATUS column holds: the server's answer said done or refused, or it was lost.
enum : qint64 { kRefused = 0, kDone = 1, kUnknown = 2 };

}  // namespace

TTransLogTable::TTransLogTable() {
    Bounds = QRect(0, 0, 1250, 300);
    SortFields = {{u"TRANSNO"_s, false}};
    RelatedActions = {u"TransDetails"_s};
    DefaultAction = u"TransDetails"_s;
}

TTransLogTable::~TTransLogTable() {
    if (viewing_) TransLogViewers::Remove();
}

QString TTransLogTable::GetServerTableName() const { return u"TRANSLOG"_s; }
QString TTransLogTable::GetCacheTableName() const { return u"TRANSLOG"_s; }
int TTransLogTable::GetIconIndex() const { return 15; }

void TTransLogTable::DeclareFields() {
    TTrdFields& f = Fields();
    NoFilter(f.Add(u"TRANSNO"_s, 100));
    NoFilter(f.Add(u"SENT"_s, 90));
    NoFilter(f.Add(u"ACTION"_s, 250));
    NoFilter(f.Add(u"PARAMETERS"_s, 250));
    // The outcome's picture beside its sign or word: a text, not a number, and room for the word.
    NoFilter(f.Add(u"STATUS"_s, 96))->Include(Opts(foOrderStatus))->Exclude(Opts(foOwnerDraw))->SetAlignment(2);
    NoFilter(f.Add(u"REPLY"_s, 240));
}

QString TTransLogTable::GetText(const TTrdField* field) const {
    const QString text = TTrdTable::GetText(field);
    if (field->Name == u"ACTION"_s) {
        const TMDTransactionItem* transaction = MetaData && !text.isEmpty() ? MetaData->FindTransaction(text) : nullptr;
        return transaction ? transaction->caption : text;
    }
    if (field->Name == u"PARAMETERS"_s) {
        // A set per call: the line depends on the row's transaction.
        TTransDetailsParamSet details;
        details.Init();
        if (!details.CurrentRecord()) return text;
        details.SetRow(GetDateTime(u"SENT"_s), GetString(u"ACTION"_s), GetString(u"PARAMETERS"_s, false),
                       static_cast<int>(GetInteger(u"STATUS"_s)), GetString(u"REPLY"_s, false));
        return details.DetailsText();
    }
    if (field->Name == u"STATUS"_s) {
        switch (GetInteger(u"STATUS"_s)) {
        case kDone: return u"+"_s;
        // Not a refusal: the server may have done it.
        case kUnknown: return ::GetText(u"TransLog"_s, u"Unknown"_s, u"unknown"_s);
        default: return u"-"_s;
        }
    }
    return text;
}

QChar TTransLogTable::GetChar(const QString& column) const {
    // The status pictures of orders: done as an active one, refused as an ended one, a lost answer
    // as one waiting.
    if (column == u"OS"_s && GetRecordCount() > 0) {
        switch (GetInteger(u"STATUS"_s)) {
        case kDone: return u'O';
        case kUnknown: return u'T';
        default: return u'R';
        }
    }
    return TTrdTable::GetChar(column);
}

// Refusals in red, as in the status line and the list of last results.
bool TTransLogTable::IsAlertRecord() const {
    return GetRecordCount() > 0 && GetRecNo() > 0 && GetInteger(u"STATUS"_s) == kRefused;
}

void TTransLogTable::Open() {
    if (!viewing_) {
        viewing_ = true;
        TransLogViewers::Add();
    }
    TTrdTable::Open();
    // In English the metadata's own texts stay.
    if (!EnglishActive()) {
        const QString texts = u"config.xml"_s;
        SetCaption(TableText(texts, u"Table.SysTranslog.Caption"_s, QString()));
        static const char* const keys[] = {"Num", "Time", "TransName", "Params", "Status", "Msg"};
        for (int i = 0; i < Fields().Count() && i < 6; ++i) {
            Fields().Field(i)->SetCaption(
                TableText(texts, u"Table.SysTranslog."_s + QLatin1String(keys[i]) + u".Caption"_s, QString()));
        }
    }
    for (const auto& field : Fields()) field->Include(Opts(foNoSort));
}
