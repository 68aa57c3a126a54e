// Asset withdrawal, messages, password and language, the account key, the
// catalogue of kinds and the sets that keep the dialogs' last values.

#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/params.h"
#include "tables/param_sets.h"

// ---- TWithdrawParamSet ----

QString TWithdrawParamSet::ExtraFieldDefs() const {
    // The withdrawal set keeps the base set's field definitions first and adds three of its own,
    // one definition per entry in the form of a name followed by a type: a buy/sell character, a
    // boolean UAH and a four-character CURRENCYID.
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), "BUYSELL CHAR", "UAH BOOLEAN", "CURRENCYID STRING(4)"});
}

// These four fields are shown for confirmation, in this order.
QString TWithdrawParamSet::ConfirmFields() const { return JoinLines({"SECBOARD", "SECCODE", "QUANTITY", "ACCOUNT"}); }

void TWithdrawParamSet::FillTransaction(TTransaction& transaction) const {
    // The transaction takes exactly these five fields, in this order; each name is a Latin-1
    // literal converted to QString before PutField.
    for (const char* name : {"ACCOUNT", "SECBOARD", "SECCODE", "CPFIRMID", "QUANTITY"})
        PutField(transaction, QString::fromLatin1(name));
}

// ---- messages ----

QString TSendMessageParamSet::ExtraFieldDefs() const {
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), "FROMUSER STRING(12)", "VER INT64"});
}

QString TSendMessageParamSet::ConfirmFields() const {
    // Confirmation names one addressee: USERIDTO when it has text, otherwise FIRMIDTO. For
    // example, an empty USERIDTO with a filled FIRMIDTO confirms FIRMIDTO, URGENCY, MESSAGE.
    const QString to =
        Text(QStringLiteral("USERIDTO")).isEmpty() ? QStringLiteral("FIRMIDTO") : QStringLiteral("USERIDTO");
    return JoinLines({to, "URGENCY", "MESSAGE"});
}

void TSendMessageParamSet::Init() {
    // The base Init runs first, so the SetConfirm(false) call below overrides whatever
    // confirmation setting it left.
    TBaseParamSet::Init();
    SetConfirm(false);
}

void TSendMessageParamSet::FillTransaction(TTransaction& transaction) const {
    PutField(transaction, QStringLiteral("MESSAGE"));
    // URGENCY goes in through PutChar, while every other field here goes through PutField.
    PutChar(transaction, QStringLiteral("URGENCY"));
    // Exchange and both addressees are put whether or not they are empty; the choice between user
    // and firm is made only in ConfirmFields.
    for (const char* name : {"EXCHANGE", "FIRMIDTO", "USERIDTO"}) PutField(transaction, QString::fromLatin1(name));
}

QString TViewMessageParamSet::ExtraFieldDefs() const {
    // These are the same extra fields as the send set declares, so both message sets share one
    // layout beyond the base.
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), "FROMUSER STRING(12)", "VER INT64"});
}

// ---- password ----

QString TChangePwdParamSet::ConfirmFields() const { return JoinLines({"CURRENTPW", "NEWPW"}); }

void TChangePwdParamSet::FillTransaction(TTransaction& transaction) const {
    // Both the current and the new password are put into the transaction, current first.
    PutField(transaction, QStringLiteral("CURRENTPW"));
    PutField(transaction, QStringLiteral("NEWPW"));
}

// ---- the account key ----

void TTrdAccInfoParamSet::Init() {
    // This Init declares the fields from the transaction name and the extra definitions, then
    // appends the first record; it does not call TBaseParamSet::Init as the message set does.
    DeclareTableFields(TranName(), ExtraFieldDefs());
    AppendFirstRecord();
}

// ---- the catalogue ----

std::unique_ptr<TBaseParamSet> NewParamSet(TParamSetKind kind) {
    // Each kind maps to a new set owned by the caller. None gives nullptr, and so does any value
    // with no case here, through the return after the switch.
    switch (kind) {
    case TParamSetKind::None: return nullptr;
    case TParamSetKind::SendMessage: return std::make_unique<TSendMessageParamSet>();
    case TParamSetKind::ViewMessage: return std::make_unique<TViewMessageParamSet>();
    case TParamSetKind::Withdraw: return std::make_unique<TWithdrawParamSet>();
    case TParamSetKind::ChangePwd: return std::make_unique<TChangePwdParamSet>();
    case TParamSetKind::TrdAccInfo: return std::make_unique<TTrdAccInfoParamSet>();
    case TParamSetKind::ChangeLanguage: return std::make_unique<TChangeLanguageParamSet>();
    case TParamSetKind::Order: return std::make_unique<TOrderParamSet>();
    case TParamSetKind::EditOrder: return std::make_unique<TEditOrderParamSet>();
    case TParamSetKind::WdOrders: return std::make_unique<TWdOrdersParamSet>();
    case TParamSetKind::WdOrdersOwn: return std::make_unique<TWdOrdersOwnParamSet>();
    case TParamSetKind::WdOrdersSecs: return std::make_unique<TWdOrdersSecsParamSet>();
    case TParamSetKind::WdOrderByNumber: return std::make_unique<TWdOrderByNumberParamSet>();
    case TParamSetKind::Quote: return std::make_unique<TQuoteParamSet>();
    case TParamSetKind::EditQuote: return std::make_unique<TEditQuoteParamSet>();
    case TParamSetKind::RepoQuote: return std::make_unique<TRepoQuoteParamSet>();
    case TParamSetKind::WdQuote: return std::make_unique<TWdQuoteParamSet>();
    case TParamSetKind::WdQuoteOwn: return std::make_unique<TWdQuoteOwnParamSet>();
    case TParamSetKind::WdQuoteByNumber: return std::make_unique<TWdQuoteByNumberParamSet>();
    case TParamSetKind::Negdeal: return std::make_unique<TNegdealParamSet>();
    case TParamSetKind::EditNegdeal: return std::make_unique<TEditNegdealParamSet>();
    case TParamSetKind::RepoNegdeal: return std::make_unique<TRepoNegdealParamSet>();
    case TParamSetKind::WdNegdeal: return std::make_unique<TWdNegdealParamSet>();
    case TParamSetKind::WdNegdealOwn: return std::make_unique<TWdNegdealOwnParamSet>();
    case TParamSetKind::WdNegdealsecs: return std::make_unique<TWdNegdealsecsParamSet>();
    case TParamSetKind::WdNegdealByNumber: return std::make_unique<TWdNegdealByNumberParamSet>();
    case TParamSetKind::Report: return std::make_unique<TReportParamSet>();
    case TParamSetKind::WdReport: return std::make_unique<TWdReportParamSet>();
    case TParamSetKind::WdReportOwn: return std::make_unique<TWdReportOwnParamSet>();
    case TParamSetKind::WdReportAll: return std::make_unique<TWdReportAllParamSet>();
    case TParamSetKind::TransDetails: return std::make_unique<TTransDetailsParamSet>();
    }
    // Reached only for a value outside the listed enumerators, for example one cast from an
    // integer.
    return nullptr;
}

QString ParamSetTranName(TParamSetKind kind) {
    // A set is built only to ask for its transaction name and is destroyed on return; None yields
    // an empty string.
    const std::unique_ptr<TBaseParamSet> set = NewParamSet(kind);
    return set ? set->TranName() : QString();
}

// ---- the dialogs' last values ----

namespace {

// Keeps a dialog's set in its entry, so that saving writes the set's current values.
class TDialogParamSetHolder : public IDialogParamSet {
public:
    // The holder owns the set for as long as the dialog entry keeps the holder.
    explicit TDialogParamSetHolder(std::unique_ptr<TBaseParamSet> set) : set_(std::move(set)) {}
    TBaseParamSet* Set() const { return set_.get(); }

    // Saving starts from an empty JSON object and lets the set write its own values into it.
    TJson Save() const override {
        TJson json = TJson::object();
        set_->DoSave(json);
        return json;
    }

    void Load(const TJson& element) override {
        // The set loads from the stored element first; the record fix-up below runs only after the
        // load.
        set_->DoLoad(element, true);
        // A dialog edits the current record: a file without one must not leave the set without it.
        if (set_->Fields()->Declared() && set_->RecordCount() == 0) {
            // The appended record becomes the one the dialog edits. When the set has a GUID field,
            // it gets a fresh value so that it does not stay blank.
            set_->Append();
            if (set_->FindField(QStringLiteral("GUID")))
                set_->SetAsString(QStringLiteral("GUID"), TBaseParamSet::NewGuid());
        }
        // Record numbers start at 1 here. Any loaded or appended record is made current, so the
        // dialog opens on the first one.
        if (set_->RecordCount() > 0) set_->SetRecNo(1);
    }

private:
    std::unique_ptr<TBaseParamSet> set_;
};

TParamSetKind DialogKind(const QString& name) {
    // Only these seven dialog names have a set. Names must already be trimmed and upper-case,
    // because the comparison is exact.
    static const std::pair<const char*, TParamSetKind> kinds[] = {
        {"ORDER", TParamSetKind::Order},
        {"NEGDEAL", TParamSetKind::Negdeal},
        {"EXT_REPO_NEGDEAL", TParamSetKind::RepoNegdeal},
        {"QUOTE", TParamSetKind::Quote},
        {"EXT_REPO_QUOTE", TParamSetKind::RepoQuote},
        {"ASSET_WITHDRAWAL", TParamSetKind::Withdraw},
        {"MESSAGE_SEND", TParamSetKind::SendMessage},
    };
    for (const auto& [n, kind] : kinds)
        if (name == QLatin1String(n)) return kind;
    return TParamSetKind::None;
}

}  // namespace

TBaseParamSet* DialogParamSet(TDialogParams& params, const QString& name) {
    // The name is normalised before lookup, so " order " and "Order" both become "ORDER". The same
    // key is used to find or create the stored entry.
    const QString key = name.trimmed().toUpper();
    const TParamSetKind kind = DialogKind(key);
    // Unknown names throw, and the message quotes the caller's original text, not the normalised
    // key.
    if (kind == TParamSetKind::None) throw Exception(Format(QStringLiteral("no dialog params with name %s"), {name}));
    TDialogParam* item = params.Find(key);
    // A first request for a name creates its entry under the normalised key.
    if (!item) {
        item = params.AddItem();
        item->SetName(key);
    }
    // An entry that already has a holder returns the same set it returned before. Its stored Json
    // is not read again, so later calls see the values edited in memory.
    if (auto* holder = dynamic_cast<TDialogParamSetHolder*>(item->Holder())) return holder->Set();
    std::unique_ptr<TBaseParamSet> set = NewParamSet(kind);
    // Init runs before the load so that the fields exist when stored values are applied.
    set->Init();
    auto holder = std::make_unique<TDialogParamSetHolder>(std::move(set));
    if (!item->Json.isEmpty()) {
        // The parse is called with exceptions turned off, and only an object is loaded. Malformed
        // or non-object text is ignored, and the set keeps its Init values.
        const TJson stored = TJson::parse(item->Json.toStdString(), nullptr, false);
        if (stored.is_object()) holder->Load(stored);
    }
    // The pointer is read before the holder is moved into the entry, because the local holder is
    // empty after the move.
    TBaseParamSet* result = holder->Set();
    item->SetHolder(std::move(holder));
    return result;
}
