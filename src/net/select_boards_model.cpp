/*
 * Builds the board-selection model from two server tables. LoadTable splits each record into
 * numbered fields; AddMarket keeps active markets and AddBoard attaches active boards to markets
 * already loaded, so MARKETS must be read before BOARDS. The choice lives in each TBoard's
 * Selected flag. The lists fold it into comma-joined codes and counts, ApplySelection sends those
 * codes and stores them in User, and SetSelection publishes them. Choose runs load, select, apply
 * and publish without a window.
 */
#include "net/select_boards_model.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "net/user.h"
#include "net/user_client.h"

#include <map>

namespace {

const QChar kSeparator(0x7f);

// A record's values by field number; later fields of the same number win.
std::map<int, QString> RecordValues(const QStringList& fields) {
    std::map<int, QString> values;
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (const QString& field : fields) {
        // Each field starts with a two-digit field number followed by its value. "05ABC" stores
        // ABC under 5, and "12" stores an empty value under 12. A field shorter than two
        // characters, or without two leading digits, raises.
        if (field.size() < 2 || !digit(field[0]) || !digit(field[1]))
            throw Exception(Format(QStringLiteral("Invalid record value \"%s\""), {field}));
        values[(field[0].unicode() - u'0') * 10 + (field[1].unicode() - u'0')] = field.mid(2);
    }
    return values;
}

}  // namespace

namespace BoardSelection {

// ---- boards ----

TBoard* TBoardList::Add(const QString& code, const QString& name, const QString& marketCode) {
    // The vector owns each board through unique_ptr, so the returned pointer stays valid while the
    // list lives even as more boards are added. Duplicate codes are not checked.
    items_.push_back(std::make_unique<TBoard>(code, name, marketCode));
    return items_.back().get();
}

QString TBoardList::SelectedCodes() const {
    QStringList codes;
    for (const auto& b : items_)
        if (b->Selected) codes << b->Code;
    return codes.join(QLatin1Char(','));
}

TBoard* TBoardList::FindByCode(const QString& code) const {
    for (const auto& b : items_)
        if (b->Code == code) return b.get();
    return nullptr;
}

int TBoardList::SelectedCount() const {
    int n = 0;
    for (const auto& b : items_) n += b->Selected ? 1 : 0;
    return n;
}

void TBoardList::ClearSelection() {
    for (const auto& b : items_) b->Selected = false;
}

// ---- markets ----

TMarket* TMarketList::Add(const QString& code, const QString& name) {
    // The code is normalized here and FindByCode compares exactly, so lookups must pass trimmed
    // upper-case codes.
    items_.push_back(std::make_unique<TMarket>(code.trimmed().toUpper(), name));
    return items_.back().get();
}

TMarket* TMarketList::FindByCode(const QString& code) const {
    for (const auto& m : items_)
        if (m->Code == code) return m.get();
    return nullptr;
}

// Returns the first match in market order, so a code listed under two markets resolves to the
// earlier one.
TBoard* TMarketList::FindBoard(const QString& code) const {
    for (const auto& m : items_)
        if (TBoard* b = m->Boards().FindByCode(code)) return b;
    return nullptr;
}

// Markets with nothing selected are skipped, so no empty items appear between commas. B1 selected
// in the first market, none in the second and C2 in the third give "B1,C2".
QString TMarketList::SelectedCodes() const {
    QStringList codes;
    for (const auto& m : items_) {
        const QString own = m->Boards().SelectedCodes();
        if (!own.isEmpty()) codes << own;
    }
    return codes.join(QLatin1Char(','));
}

QStringList TMarketList::BoardCodes() const {
    QStringList codes;
    for (const auto& m : items_)
        for (int i = 0; i < m->Boards().Count(); ++i) codes << m->Boards().At(i)->Code;
    return codes;
}

int TMarketList::BoardCount() const {
    int n = 0;
    for (const auto& m : items_) n += m->Boards().Count();
    return n;
}

int TMarketList::SelectedCount() const {
    int n = 0;
    for (const auto& m : items_) n += m->Boards().SelectedCount();
    return n;
}

void TMarketList::ClearSelection() {
    for (const auto& m : items_) m->Boards().ClearSelection();
}

// Does nothing when the list has no model.
void TMarketList::Changed() {
    if (model_) model_->Publisher().Notify(TSelectBoardsModel::evSelectionChanged, 0);
}

}  // namespace BoardSelection

// ---- texts ----

void TSelectBoardsStrConsts::Load() {
    SummaryCaption = GetText(QStringLiteral("SelectBoards"), QStringLiteral("Summary.Caption"),
                             QStringLiteral("Boards selected: %d of %d"));
    ChooseMarketsHint = GetText(QStringLiteral("SelectBoards"), QStringLiteral("BoardList.Items.Strings"),
                                QStringLiteral("<Choose markets first>"));
}

// ---- model ----

namespace {

// Raises unless both globals exist and the user is logged on, so callers can dereference User and
// UserClient afterwards.
void RequireSession() {
    if (!User || !UserClient || !User->IsLogged()) throw Exception(QStringLiteral("The user is not logged on."));
}

}  // namespace

// Field 0 is the code, 1 the name, 2 the status (first character only) and 3 latName. Map
// operator[] yields an empty string for an absent number, so a missing field fails the emptiness
// check and raises. Only status A is added.
void TSelectBoardsModel::AddMarket(const QStringList& fields, bool latin) {
    std::map<int, QString> v = RecordValues(fields);
    const QString code = v[0], name = v[1], status = v[2].left(1), latName = v[3];
    if (code.isEmpty() || name.isEmpty() || status.isEmpty() || latName.isEmpty())
        throw Exception(Format(QStringLiteral("Invalid MARKETS record values: %s"), {fields.join(QLatin1Char(','))}));
    if (status == QLatin1String("A")) markets_.Add(code, latin ? latName : name);
}

// Fields 0, 1, 2, 5 and 6 are all required. A board that is not status A, or whose market code
// exactly matches no loaded market, is dropped without error.
void TSelectBoardsModel::AddBoard(const QStringList& fields, bool latin) {
    std::map<int, QString> v = RecordValues(fields);
    const QString code = v[0], name = v[1], status = v[2].left(1), marketCode = v[5], latName = v[6];
    if (code.isEmpty() || name.isEmpty() || status.isEmpty() || marketCode.isEmpty() || latName.isEmpty())
        throw Exception(Format(QStringLiteral("Invalid BOARDS record values: %s"), {fields.join(QLatin1Char(','))}));
    if (status != QLatin1String("A")) return;
    if (TMarket* market = markets_.FindByCode(marketCode))
        market->Boards().Add(code, latin ? latName : name, marketCode);
}

bool TSelectBoardsModel::LoadTable(const QString& table) {
    QStringList records;
    // A failed request has been logged and shown by the session client.
    if (!UserClient->LoadTableRecords(User->SessionId(), table, QString(), records)) return false;
    // latName values are used unless a Translator exists and reports its languages as translated.
    const bool latin = !(Translator && Translator->Languages().Translated());
    for (const QString& record : records) {
        QStringList fields;
        // Pieces are trimmed and empty ones dropped, so blanks around or between separators never
        // become fields.
        for (const QString& piece : record.split(kSeparator)) {
            const QString field = piece.trimmed();
            if (!field.isEmpty()) fields << field;
        }
        // An empty table is answered with one empty record: nothing to read.
        if (fields.isEmpty()) continue;
        if (fields.size() < 3)
            throw Exception(Format(QStringLiteral("Table \"%s\" data parsing error. Invalid values count."), {table}));
        // Any table other than MARKETS is read as boards.
        if (table == QLatin1String("MARKETS"))
            AddMarket(fields, latin);
        else
            AddBoard(fields, latin);
    }
    return true;
}

bool TSelectBoardsModel::LoadData() {
    try {
        // Clearing first means a failed load leaves no markets rather than stale ones.
        markets_.Clear();
        RequireSession();
        // MARKETS goes first because AddBoard attaches boards only to markets already present.
        if (!LoadTable(QStringLiteral("MARKETS")) || !LoadTable(QStringLiteral("BOARDS"))) return false;
        const QString last = User->Boards();
        if (!last.isEmpty()) {
            // The user's last codes are preselected; codes no longer offered are ignored.
            for (const QString& code : last.split(QLatin1Char(','))) {
                if (TBoard* board = markets_.FindBoard(code.trimmed())) board->Selected = true;
            }
        }
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SelectBoardsModel.LoadData"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TSelectBoardsModel::ApplySelection() {
    try {
        RequireSession();
        const QString codes = markets_.SelectedCodes();
        // A refusal has been logged and shown by the session client.
        if (!UserClient->ExecuteSelectBoards(User->SessionId(), codes)) return false;
        // The user's boards change only after the server accepts the codes, so a refusal keeps the
        // previous ones.
        User->SetBoards(codes);
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SelectBoardsModel.ApplySelection"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

void TSelectBoardsModel::SetSelection() {
    try {
        const QString codes = markets_.SelectedCodes();
        PublishToAll<TOnSelectBoards>([&codes](TOnSelectBoards& a) { a.Boards = codes; });
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SelectBoardsModel.SetSelection"), e);
        ShowError(ExceptionMessage(e));
    }
}

void TSelectBoardsModel::SelectAll() {
    for (int m = 0; m < markets_.Count(); ++m) {
        TBoardList& boards = markets_.At(m)->Boards();
        for (int b = 0; b < boards.Count(); ++b) boards.At(b)->Selected = true;
    }
    // Views are notified once, after every flag is set.
    markets_.Changed();
}

bool TSelectBoardsModel::Choose(const QStringList& codes) {
    // LoadData reloads both tables and preselects the user's last boards, and ClearSelection then
    // discards that preselection.
    if (!LoadData()) return false;
    try {
        markets_.ClearSelection();
        // An empty list selects every board. SelectAll already notifies, and Changed below
        // notifies again.
        if (codes.isEmpty()) SelectAll();
        for (const QString& code : codes) {
            TBoard* board = markets_.FindBoard(code.trimmed());
            // An unknown code aborts before anything is sent and is reported with the
            // BoardNotOffered text.
            if (!board)
                throw Exception(Format(GetText(QStringLiteral("SelectBoards"), QStringLiteral("BoardNotOffered"),
                                               QStringLiteral("Board \"%s\" is not offered.")),
                                       {code.trimmed()}));
            board->Selected = true;
        }
        markets_.Changed();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SelectBoardsModel.Choose"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
    // Subscribers hear of the selection only after the server took it.
    if (!ApplySelection()) return false;
    SetSelection();
    return true;
}

QString TSelectBoardsModel::Summary(const TSelectBoardsStrConsts& texts) const {
    // Example: 3 of 12 boards selected fills the default caption as "Boards selected: 3 of 12".
    return Format(texts.SummaryCaption, {markets_.SelectedCount(), markets_.BoardCount()});
}
