/*
 * Holds and sends the state of the send-message dialog: the recipient kind and code, urgency,
 * word-wrap and a one-line text. Most setters publish a data-changed event only when a value
 * really changes; AddressTo publishes on every call. Firms, Users and Recipients are null until
 * InitLookups has run. Send fills the registry's MESSAGE_SEND set field by field and executes it.
 */
#include "trading/send_message_model.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/params.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "memtable/memory_table.h"
#include "tables/param_sets.h"
#include "trading/transaction_executor.h"

TSendMessageModel::TSendMessageModel(TDialogParams* registry) : registry_(registry) {}

TSendMessageModel::~TSendMessageModel() = default;

void TSendMessageModel::InitLookups() {
    firms_ = CreateDefinedLookup<TDBLookup>(QStringLiteral("Firms"));
    firms_->Strict = true;
    // The server's "all firms" row is no addressee.
    firms_->SetCondition(QStringLiteral("NOT (FIRMID = :ALLFIRMS)"));
    firms_->SetParam(QStringLiteral("ALLFIRMS"), QStringLiteral("*Всем"));
    firms_->Open();
    users_ = CreateDefinedLookup<TDBLookup>(QStringLiteral("Users"));
    users_->Strict = true;
    users_->Open();
}

void TSendMessageModel::SetRecipientKind(uint8_t kind) {
    // Kinds beyond the user kind are ignored, as is the current kind, so the recipient is cleared
    // only on a real change.
    if (kind > rkUser || kind == kind_) return;
    kind_ = kind;
    recipient_.clear();
    Changed();
}

void TSendMessageModel::SetRecipient(const QString& code) {
    // Compared after trimming, so "ABC " after "ABC" changes nothing.
    if (code.trimmed() == recipient_) return;
    recipient_ = code.trimmed();
    Changed();
}

void TSendMessageModel::AddressTo(const QString& user) {
    // Sets the kind directly and keeps no earlier recipient.
    kind_ = rkUser;
    recipient_ = user.trimmed();
    Changed();
}

void TSendMessageModel::SetWordWrap(bool wrap) {
    if (wrap == wordWrap_) return;
    wordWrap_ = wrap;
    Changed();
}

void TSendMessageModel::SetUrgent(bool urgent) {
    if (urgent == urgent_) return;
    urgent_ = urgent;
    Changed();
}

QString TSendMessageModel::OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF is one break, and one blank.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
        // A lone CR, LF or tab, and the Unicode line and paragraph separators, each become one
        // blank: "a\n\rb" gives two blanks where "a\r\nb" gives one.
        const bool breaks = c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
                            c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
        line += breaks ? QLatin1Char(' ') : c;
    }
    return line;
}

void TSendMessageModel::SetText(const QString& typed) {
    // Flattened first and then cut, so a 300-character text keeps its first 256. The comparison
    // uses this result, not the typed text.
    const QString text = OneLine(typed).left(MaxLength);
    if (text == text_) return;
    text_ = text;
    Changed();
}

// Counts the stored text, which is already cut to MaxLength.
QString TSendMessageModel::LengthText() const { return QString::number(text_.size()) + QStringLiteral("/256"); }

// A text of blanks only is stored but cannot be sent.
bool TSendMessageModel::CanSend() const { return !recipient_.isEmpty() && !text_.trimmed().isEmpty(); }

TDialogParams* TSendMessageModel::Registry() const {
    // Falls back to the program's dialog params when no registry was given; null when neither
    // exists.
    return registry_ ? registry_ : (Params ? Params->DialogParams() : nullptr);
}

int TSendMessageModel::Send() {
    if (recipient_.isEmpty()) throw Exception(QStringLiteral("no firm or user"));
    TDialogParams* params = Registry();
    if (!params) throw Exception(Format(QStringLiteral("no dialog params for %s"), {QStringLiteral("MESSAGE_SEND")}));
    TBaseParamSet& set = *DialogParamSet(*params, QStringLiteral("MESSAGE_SEND"));
    if (set.RecordCount() == 0) set.Append();
    // Fields the set lacks are skipped. A one-character field takes the value's first character,
    // or a blank for an empty value.
    auto put = [&set](const char* name, const QString& value) {
        TMemField* field = set.FindField(QString::fromLatin1(name));
        if (!field) return;
        if (field->DataType() == mftChar)
            field->SetAsChar(value.isEmpty() ? QLatin1Char(' ') : value.at(0));
        else
            field->SetAsString(value);
    };
    put("MESSAGE", text_);
    // Urgency is "U" or a blank. The recipient field not used by the chosen kind is sent empty.
    put("URGENCY", urgent_ ? QStringLiteral("U") : QStringLiteral(" "));
    put("EXCHANGE", QString());
    put("FIRMIDTO", kind_ == rkFirm ? recipient_ : QString());
    put("USERIDTO", kind_ == rkUser ? recipient_ : QString());
    set.DialogMode = 0;
    // 0 only when the set is executed successfully.
    return ExecuteParamSet(set) == erSucceeded ? 0 : 1;
}
