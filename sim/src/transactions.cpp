// Transactions of the terminal's users ("exec" and "beforeexec"): the fixed-width parameter text
// read by the description's widths, the user's rights, the signature check, and the effects on
// the same market and tables as the simulated traders' activity.
#include "exchange_impl.h"

#include "passwords.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace ravo::sim {

namespace tx {

// ---- texts ----

enum class M {
    // Each id keys one entry of msg's table. The enum order carries no meaning, because the
    // numeric codes come from the table.
    CanExecute,
    OrderEntered,
    OrderTraded,
    OrderRestCancelled,
    OrderWithdrawn,
    OrdersWithdrawn,
    QuoteEntered,
    QuoteWithdrawn,
    QuotesWithdrawn,
    DealSent,
    DealAccepted,
    DealWithdrawn,
    DealRejected,
    DealsDone,
    ReportEntered,
    ReportMatched,
    ReportsWithdrawn,
    AssetsWithdrawn,
    MessageSent,
    PasswordChanged,
    LanguageSet,
    UnknownTransaction,
    BadLength,
    BadNumber,
    BadValue,
    Missing,
    BadText,
    UnknownBoard,
    UnknownSecurity,
    UnknownAccount,
    UnknownFirm,
    UnknownUser,
    UnknownSettle,
    OtherCurrency,
    UnknownClient,
    NotSelected,
    WrongMethod,
    BoardClosed,
    NoTrading,
    OtherFirm,
    OtherUser,
    OrderNotFound,
    QuoteNotFound,
    DealNotFound,
    ReportNotFound,
    TradeNotFound,
    OrderInactive,
    QuoteInactive,
    DealInactive,
    ReportInactive,
    BadPrice,
    BadQuantity,
    BadRate,
    OwnFirm,
    TermsDiffer,
    ToAll,
    TradeSettled,
    ReportExists,
    WrongSide,
    EmptyMessage,
    NoSecurities,
    NoMoney,
    NeedSignature,
    BadSignature,
    WrongPassword,
    WeakPassword,
    Failed,
    // Objects named in the rights texts (accusative).
    ObjOrder,
    ObjOrders,
    ObjQuote,
    ObjQuotes,
    ObjDeal,
    ObjDeals,
    ObjReport,
    ObjReports,
    ObjAccount,
};

// One text in three languages, with the code shown in front of it. Entries with code 0 are either
// phrases spliced into other texts, as OrderTraded is after OrderEntered, or object names for the
// rights refusals.
struct MsgText {
    int code;  // 0 for pieces of other texts
    // say indexes this by the session language's integer value; each entry is written in English,
    // Russian, Ukrainian order.
    const char* text[3];
};

// The map is built once, on first use, and at() throws std::out_of_range for an id without an
// entry. Codes are 100 for the check, 2xx for done actions, 3xx for parameter, board and rights
// refusals, and 4xx for resources, signatures and passwords.
const MsgText& msg(M id) {
    static const std::map<M, MsgText> texts = {
        {M::CanExecute,
         {100,
          {"The transaction can be executed.", "Транзакция может быть выполнена.", "Транзакцію може бути виконано."}}},
        {M::OrderEntered, {205, {"Order #%s entered.", "Заявка №%s введена.", "Заявку №%s введено."}}},
        {M::OrderTraded,
         {0, {"Traded %s lots in trades %s.", "Исполнено лотов: %s, сделки %s.", "Виконано лотів: %s, угоди %s."}}},
        {M::OrderRestCancelled,
         {0, {"The balance of %s lots is cancelled.", "Остаток (лотов: %s) снят.", "Залишок (лотів: %s) знято."}}},
        {M::OrderWithdrawn, {211, {"Order #%s withdrawn.", "Заявка №%s снята.", "Заявку №%s знято."}}},
        {M::OrdersWithdrawn, {212, {"Orders withdrawn: %s.", "Снято заявок: %s.", "Знято заявок: %s."}}},
        {M::QuoteEntered, {220, {"Quote #%s entered.", "Котировка №%s введена.", "Котирування №%s введено."}}},
        {M::QuoteWithdrawn, {221, {"Quote #%s withdrawn.", "Котировка №%s снята.", "Котирування №%s знято."}}},
        {M::QuotesWithdrawn, {222, {"Quotes withdrawn: %s.", "Снято котировок: %s.", "Знято котирувань: %s."}}},
        {M::DealSent,
         {230,
          {"Negotiated deal #%s sent to %s.", "Адресная заявка №%s направлена: %s.",
           "Адресну заявку №%s надіслано: %s."}}},
        {M::DealAccepted,
         {231,
          {"Negotiated deal #%s accepted: trade #%s.", "Адресная заявка №%s принята: сделка №%s.",
           "Адресну заявку №%s прийнято: угода №%s."}}},
        {M::DealWithdrawn,
         {232, {"Negotiated deal #%s withdrawn.", "Адресная заявка №%s снята.", "Адресну заявку №%s знято."}}},
        {M::DealRejected,
         {233, {"Negotiated deal #%s rejected.", "Адресная заявка №%s отклонена.", "Адресну заявку №%s відхилено."}}},
        {M::DealsDone,
         {234,
          {"Negotiated deals withdrawn or rejected: %s.", "Снято или отклонено адресных заявок: %s.",
           "Знято або відхилено адресних заявок: %s."}}},
        {M::ReportEntered,
         {240,
          {"Report #%s entered for trade #%s.", "Отчет №%s по сделке №%s введен.", "Звіт №%s за угодою №%s введено."}}},
        {M::ReportMatched,
         {0,
          {"It matches the counterparty's report #%s.", "Он совпал с отчетом контрагента №%s.",
           "Він збігся зі звітом контрагента №%s."}}},
        {M::ReportsWithdrawn, {242, {"Reports withdrawn: %s.", "Снято отчетов: %s.", "Знято звітів: %s."}}},
        {M::AssetsWithdrawn,
         {250, {"Asset withdrawal #%s done.", "Вывод активов №%s выполнен.", "Виведення активів №%s виконано."}}},
        {M::MessageSent, {255, {"Message sent.", "Сообщение отправлено.", "Повідомлення надіслано."}}},
        {M::PasswordChanged, {260, {"Password changed.", "Пароль изменен.", "Пароль змінено."}}},
        {M::LanguageSet,
         {262, {"Message language set.", "Язык сообщений установлен.", "Мову повідомлень встановлено."}}},
        {M::UnknownTransaction,
         {301, {"Transaction %s is unknown.", "Транзакция %s неизвестна.", "Транзакція %s невідома."}}},
        {M::BadLength,
         {302,
          {"The parameter text has %s characters; %s expected.",
           "Текст параметров содержит символов: %s; ожидалось %s.",
           "Текст параметрів містить символів: %s; очікувалося %s."}}},
        {M::BadNumber,
         {303, {"Parameter %s is not a number.", "Параметр %s не является числом.", "Параметр %s не є числом."}}},
        {M::BadValue,
         {304,
          {"Parameter %s has an invalid value.", "Параметр %s имеет недопустимое значение.",
           "Параметр %s має неприпустиме значення."}}},
        {M::Missing, {305, {"Parameter %s is required.", "Параметр %s обязателен.", "Параметр %s обов'язковий."}}},
        {M::BadText,
         {306,
          {"The parameter text holds characters that are not allowed.",
           "Текст параметров содержит недопустимые символы.", "Текст параметрів містить неприпустимі символи."}}},
        {M::UnknownBoard,
         {310, {"Board %s is not found.", "Режим торгов %s не найден.", "Режим торгів %s не знайдено."}}},
        {M::UnknownSecurity,
         {311,
          {"Security %s is not traded on board %s.", "Инструмент %s не торгуется в режиме %s.",
           "Інструмент %s не торгується в режимі %s."}}},
        {M::UnknownAccount, {312, {"Account %s is not found.", "Счет %s не найден.", "Рахунок %s не знайдено."}}},
        {M::UnknownFirm, {313, {"Firm %s is not found.", "Фирма %s не найдена.", "Фірму %s не знайдено."}}},
        {M::UnknownUser, {314, {"User %s is not found.", "Пользователь %s не найден.", "Користувача %s не знайдено."}}},
        {M::UnknownSettle,
         {315,
          {"Settlement code %s is not allowed here.", "Код расчетов %s здесь недопустим.",
           "Код розрахунків %s тут неприпустимий."}}},
        {M::OtherCurrency,
         {316, {"Account %s is not in the currency of %s.", "Счет %s не в валюте %s.", "Рахунок %s не у валюті %s."}}},
        {M::UnknownClient,
         {317,
          {"Client code %s does not belong to account %s.", "Код клиента %s не относится к счету %s.",
           "Код клієнта %s не належить до рахунку %s."}}},
        {M::NotSelected,
         {320,
          {"Board %s is not selected in this session.", "Режим %s не выбран в этом сеансе.",
           "Режим %s не вибрано в цьому сеансі."}}},
        {M::WrongMethod,
         {321,
          {"Board %s does not take this transaction.", "Режим %s не принимает эту транзакцию.",
           "Режим %s не приймає цю транзакцію."}}},
        {M::BoardClosed,
         {322, {"Board %s is not trading now.", "Режим %s сейчас не торгуется.", "Режим %s зараз не торгується."}}},
        {M::NoTrading,
         {330,
          {"Your user may not trade.", "Вашему пользователю торговые операции запрещены.",
           "Вашому користувачеві торговельні операції заборонені."}}},
        {M::OtherFirm,
         {331, {"No rights to %s of another firm.", "Нет прав на %s другой фирмы.", "Немає прав на %s іншої фірми."}}},
        {M::OtherUser,
         {332,
          {"No rights to %s of another user.", "Нет прав на %s другого пользователя.",
           "Немає прав на %s іншого користувача."}}},
        {M::OrderNotFound, {340, {"Order #%s is not found.", "Заявка №%s не найдена.", "Заявку №%s не знайдено."}}},
        {M::QuoteNotFound,
         {341, {"Quote #%s is not found.", "Котировка №%s не найдена.", "Котирування №%s не знайдено."}}},
        {M::DealNotFound,
         {342,
          {"Negotiated deal #%s is not found.", "Адресная заявка №%s не найдена.", "Адресну заявку №%s не знайдено."}}},
        {M::ReportNotFound, {343, {"Report #%s is not found.", "Отчет №%s не найден.", "Звіт №%s не знайдено."}}},
        {M::TradeNotFound,
         {344,
          {"Trade #%s is not among the unsettled trades of your firm.",
           "Сделки №%s нет среди неисполненных сделок вашей фирмы.",
           "Угоди №%s немає серед невиконаних угод вашої фірми."}}},
        {M::OrderInactive, {345, {"Order #%s is not active.", "Заявка №%s не активна.", "Заявка №%s не активна."}}},
        {M::QuoteInactive,
         {346, {"Quote #%s is not active.", "Котировка №%s не активна.", "Котирування №%s не активне."}}},
        {M::DealInactive,
         {347,
          {"Negotiated deal #%s is not active.", "Адресная заявка №%s не активна.", "Адресна заявка №%s не активна."}}},
        {M::ReportInactive, {348, {"Report #%s is not active.", "Отчет №%s не активен.", "Звіт №%s не активний."}}},
        {M::BadPrice,
         {350,
          {"The price must be a positive multiple of the price step %s.",
           "Цена должна быть положительной и кратной шагу цены %s.",
           "Ціна має бути додатною і кратною кроку ціни %s."}}},
        {M::BadQuantity,
         {351,
          {"The quantity must be positive.", "Количество должно быть положительным.", "Кількість має бути додатною."}}},
        {M::BadRate,
         {352,
          {"The repo rate and term must be positive.", "Ставка и срок РЕПО должны быть положительными.",
           "Ставка і строк РЕПО мають бути додатними."}}},
        {M::OwnFirm,
         {353,
          {"A negotiated deal cannot be addressed to your own firm.", "Адресную заявку нельзя направить своей фирме.",
           "Адресну заявку не можна надіслати своїй фірмі."}}},
        {M::TermsDiffer,
         {354,
          {"The terms differ from those of negotiated deal #%s.", "Условия отличаются от условий адресной заявки №%s.",
           "Умови відрізняються від умов адресної заявки №%s."}}},
        {M::ToAll,
         {355,
          {"Negotiated deal #%s is addressed to all firms and cannot be rejected.",
           "Адресная заявка №%s адресована всем фирмам и не может быть отклонена.",
           "Адресну заявку №%s адресовано всім фірмам, її не можна відхилити."}}},
        {M::TradeSettled,
         {356, {"Trade #%s is settled already.", "Сделка №%s уже исполнена.", "Угоду №%s уже виконано."}}},
        {M::ReportExists,
         {357,
          {"Your firm has reported trade #%s already.", "Ваша фирма уже отчиталась по сделке №%s.",
           "Ваша фірма вже звітувала за угодою №%s."}}},
        {M::WrongSide,
         {358,
          {"Your firm is not on side %s of trade #%s.", "Ваша фирма не на стороне %s сделки №%s.",
           "Ваша фірма не на стороні %s угоди №%s."}}},
        {M::EmptyMessage,
         {360, {"The message text is empty.", "Текст сообщения пуст.", "Текст повідомлення порожній."}}},
        {M::NoSecurities,
         {412, {"Not enough securities.", "Недостаточно ценных бумаг.", "Недостатньо цінних паперів."}}},
        {M::NoMoney, {413, {"Not enough money.", "Недостаточно денежных средств.", "Недостатньо грошових коштів."}}},
        {M::NeedSignature,
         {450,
          {"The transaction must carry a digital signature.", "Транзакция должна быть подписана электронной подписью.",
           "Транзакцію має бути підписано електронним підписом."}}},
        {M::BadSignature,
         {451, {"Invalid digital signature.", "Неверная электронная подпись.", "Недійсний електронний підпис."}}},
        {M::WrongPassword,
         {460, {"The current password is wrong.", "Текущий пароль неверен.", "Поточний пароль невірний."}}},
        {M::WeakPassword,
         {461,
          {"The new password must have 5 to 10 characters and differ from the current one.",
           "Новый пароль должен содержать от 5 до 10 символов и отличаться от текущего.",
           "Новий пароль має містити від 5 до 10 символів і відрізнятися від поточного."}}},
        {M::Failed,
         {499,
          {"The trading system cannot execute the transaction.", "Торговая система не может выполнить транзакцию.",
           "Торговельна система не може виконати транзакцію."}}},
        {M::ObjOrder, {0, {"order #%s", "заявку №%s", "заявку №%s"}}},
        {M::ObjOrders, {0, {"the orders", "заявки", "заявки"}}},
        {M::ObjQuote, {0, {"quote #%s", "котировку №%s", "котирування №%s"}}},
        {M::ObjQuotes, {0, {"the quotes", "котировки", "котирування"}}},
        {M::ObjDeal, {0, {"negotiated deal #%s", "адресную заявку №%s", "адресну заявку №%s"}}},
        {M::ObjDeals, {0, {"the negotiated deals", "адресные заявки", "адресні заявки"}}},
        {M::ObjReport, {0, {"report #%s", "отчет №%s", "звіт №%s"}}},
        {M::ObjReports, {0, {"the reports", "отчеты", "звіти"}}},
        {M::ObjAccount, {0, {"account %s", "счет %s", "рахунок %s"}}},
    };
    return texts.at(id);
}

// Fills each "%s" with the next argument in order. Too few arguments leave empty text, extra ones
// are ignored, and a '%' not followed by 's' is copied. DealAccepted with {"7", "12"} in English
// gives "Negotiated deal #7 accepted: trade #12."
std::string say(Language lang, M id, std::initializer_list<std::string> args = {}) {
    const std::string pattern = msg(id).text[static_cast<int>(lang)];
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += arg != args.end() ? *arg++ : std::string();
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// A refusal of the transaction, answered with the negative code.
struct Refusal {
    // The text's positive code; refusal negates it in the answer.
    int code;
    std::string text;
};

// The text's own code leads it; the answer's code is 0, or the text's code negated for a refusal.
std::string answer(int shown, const std::string& text, bool refused = false) {
    char head[8];
    std::snprintf(head, sizeof head, "(%03d) ", std::abs(shown) % 1000);
    std::string out = "{\"result\":";
    appendJsonString(out, head + text);
    return out + ",\"code\":" + std::to_string(refused ? -std::abs(shown) : 0) + "}";
}

std::string refusal(int code, const std::string& text) { return answer(code, text, true); }

// runTransaction checks these names: for a user with a public key, executing one of them needs a
// valid signature. MESSAGE_SEND, CHANGE_LANGUAGE and CHANGE_PASSWORD are not among them.
const std::set<std::string>& signedTransactions() {
    static const std::set<std::string> names = {"ASSET_WITHDRAWAL",
                                                "EXT_REPO_NEGDEAL",
                                                "EXT_REPO_QUOTE",
                                                "NEGDEAL",
                                                "OPR_REPORT",
                                                "ORDER",
                                                "QUOTE",
                                                "REPORT",
                                                "WD_NEGDEAL",
                                                "WD_NEGDEAL_BY_NUMBER",
                                                "WD_ORDER_BY_NUMBER",
                                                "WD_ORDERS",
                                                "WD_ORDERS_PKT",
                                                "WD_QUOTE",
                                                "WD_QUOTE_BY_NUMBER",
                                                "WD_REPORT"};
    return names;
}

bool verifySignature(const std::string& rawKey, const std::string& message, const std::string& sign) {
    // The signature text is "1:" followed by 88 base64 characters, which decode to the 64 bytes of
    // an Ed25519 signature.
    if (sign.size() != 90 || sign.compare(0, 2, "1:") != 0) return false;
    auto sig = decodeBase64(std::string_view(sign).substr(2));
    if (!sig || sig->size() != 64) return false;
    // The raw bytes are taken as an Ed25519 public key; OpenSSL returns null for a key of the
    // wrong length, which fails the check below. The unique_ptrs free the key and the context on
    // every return.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey.data()),
                                    rawKey.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !ctx) return false;
    // Ed25519 takes no separate digest, so the digest type is null and the message is verified in
    // one EVP_DigestVerify call over the whole text.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// ---- the parameter text ----

struct Params {
    std::map<std::string, std::string> text;  // trimmed; empty when blank
    std::map<std::string, int64_t> number;    // INTEGER and FIXED (in units of 10^-decimals), TIME in seconds

    // Absent and blank parameters both give the same static empty string, so the returned
    // reference stays valid for callers that keep it.
    const std::string& str(const std::string& name) const {
        static const std::string none;
        auto it = text.find(name);
        return it == text.end() ? none : it->second;
    }
    // Only INTEGER, FIXED and TIME parameters that were not blank have a number; DATE and CHAR
    // parameters never do.
    std::optional<int64_t> num(const std::string& name) const {
        auto it = number.find(name);
        if (it == number.end()) return std::nullopt;
        return it->second;
    }
};

// Empty text does not count as all digits, and signs are refused, so the parameter text never
// yields a negative number.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tx

using namespace tx;

// The state one transaction works with.
struct Exchange::Impl::Tx {
    Impl& m;
    Session& s;
    // user and firm are bound from the session for the whole transaction, and the Tx lives on the
    // stack of runTransaction or exec for one call.
    const ScUser& user;
    const ScFirm& firm;
    // Copied at the start. CHANGE_LANGUAGE writes the session's language, and its own answer uses
    // the new language directly.
    Language lang;
    // True for the check-only call. Each handler runs all its checks and returns canExecute before
    // it changes anything.
    bool before;
    // Stays empty until readParams returns, so refusals raised inside readParams use only lang.
    Params p;

    // Unwinds to runTransaction or exec, which turn the Refusal into a negative-coded answer.
    // Being noreturn lets callers use the checked value right after the call.
    [[noreturn]] void refuse(M id, std::initializer_list<std::string> args = {}) const {
        throw Refusal{msg(id).code, say(lang, id, args)};
    }
    std::string ok(M id, std::initializer_list<std::string> args = {}) const {
        return answer(msg(id).code, say(lang, id, args));
    }
    std::string canExecute() const { return ok(M::CanExecute); }
    // A phrase naming the object of a rights refusal: ObjOrder with "17" gives "order #17".
    // Objects without %s ignore what.
    std::string obj(M id, const std::string& what = "") const { return say(lang, id, {what}); }

    // A member firm's trader or manager may trade; investors, viewers and the exchange's staff may not.
    bool trader() const {
        // Reads the type strings by position: the first character of both the firm's and the
        // user's type must be '1'. An empty type never qualifies.
        return !firm.type.empty() && firm.type[0] == '1' && !user.type.empty() && user.type[0] == '1';
    }
    // The second character of the user's type; only a trader can be a manager.
    bool manager() const { return trader() && user.type.size() > 1 && user.type[1] == '1'; }
    // The exchange's own staff may withdraw what any firm entered.
    bool staff() const { return firm.id == m.sc.exchangeId || (firm.type.size() > 3 && firm.type[3] == '1'); }
    void requireTrader() const {
        if (!trader()) refuse(M::NoTrading);
    }
    // Used by the withdrawals, which staff may also do for others; entering anything goes through
    // requireTrader instead.
    void requireTraderOrStaff() const {
        if (!trader() && !staff()) refuse(M::NoTrading);
    }
    // Rights on something entered by `byUser` of `byFirm`: staff on everything, a manager on the
    // firm's, a trader on his own.
    void mayTouch(const std::string& byFirm, const std::string& byUser, M object, const std::string& what) const {
        // The firm is checked before the user, so someone of another firm gets OtherFirm even when
        // the user differs too.
        if (staff()) return;
        if (byFirm != firm.id) refuse(M::OtherFirm, {obj(object, what)});
        if (!manager() && byUser != user.id) refuse(M::OtherUser, {obj(object, what)});
    }
    // The same rule as mayTouch without refusing, used to narrow the bulk withdrawals to what this
    // user may change.
    bool touches(const std::string& byFirm, const std::string& byUser) const {
        return staff() || (byFirm == firm.id && (manager() || byUser == user.id));
    }

    const std::string& need(const std::string& name) const {
        const std::string& v = p.str(name);
        // Trimming leaves a blank parameter empty, so it counts as missing just like an absent
        // one.
        if (v.empty()) refuse(M::Missing, {name});
        return v;
    }
    int64_t needNum(const std::string& name) const {
        auto v = p.num(name);
        // A blank numeric field counts as missing; readParams has already refused a non-numeric
        // one.
        if (!v) refuse(M::Missing, {name});
        return *v;
    }
    char side(const std::string& name = "BUYSELL") const {
        const std::string& v = need(name);
        // Accepts exactly "B" or "S"; the default parameter name is BUYSELL.
        if (v != "B" && v != "S") refuse(M::BadValue, {name});
        return v[0];
    }
    char flag(const std::string& name, const std::string& allowed, char def) const {
        const std::string& v = p.str(name);
        // A blank field takes def; otherwise its single character must appear in allowed.
        // flag("MKTLIMIT", "LM", 'L') gives 'L' for a blank and refuses "X" or "LM".
        if (v.empty()) return def;
        if (v.size() != 1 || allowed.find(v[0]) == std::string::npos) refuse(M::BadValue, {name});
        return v[0];
    }

    // The board for entering something: known, selected in this session, of the right methods, open.
    const ScBoard& board(const std::string& id, std::initializer_list<int> methods, bool open) const {
        // The checks run in this order, so an unknown board is reported before an unselected one.
        // shorten caps the echoed id at 12 bytes. At least one of methods must be offered by the
        // board.
        const ScBoard* b = m.sc.board(id);
        if (!b) refuse(M::UnknownBoard, {shorten(id, 12)});
        selected(id);
        if (std::none_of(methods.begin(), methods.end(), [&](int x) { return b->has(x); }))
            refuse(M::WrongMethod, {id});
        // A board whose status is not "A" is always closed. With open set, a board whose trading
        // status is 'N' is closed too; a board with no status entry counts as open.
        if (b->status != "A" || (open && m.boardStatus.count(id) && m.boardStatus.at(id) == 'N'))
            refuse(M::BoardClosed, {id});
        return *b;
    }
    void selected(const std::string& id) const {
        if (std::find(s.boards.begin(), s.boards.end(), id) == s.boards.end()) refuse(M::NotSelected, {id});
    }
    SecState& security(const std::string& board, const std::string& code) const {
        // Securities are keyed by "board|code", so the same code on another board is unknown here.
        auto it = m.secIndex.find(board + "|" + code);
        if (it == m.secIndex.end()) refuse(M::UnknownSecurity, {shorten(code, 12), board});
        return m.secs[it->second];
    }
    // A trading account of the user's firm.
    const ScAccount& account(const std::string& id) const {
        const ScAccount* a = m.sc.account(id);
        if (!a) refuse(M::UnknownAccount, {shorten(id, 12)});
        // A known account of another firm is refused as that firm's, with the account named.
        if (a->firm != firm.id) refuse(M::OtherFirm, {obj(M::ObjAccount, id)});
        return *a;
    }
    const ScAccount& account(const std::string& id, const SecState& sec) const {
        const ScAccount& a = account(id);
        const ScBankAccount* bank = m.sc.bankAccount(a.bankAccount);
        // The account's bank account must exist and hold the security's currency.
        if (!bank || bank->currency != sec.info->currency) refuse(M::OtherCurrency, {id, sec.info->code});
        return a;
    }
    std::string clientCode(const ScAccount& a) const {
        const std::string& code = p.str("CLIENTCODE");
        // A blank code takes the account's default. A given code must be listed for this firm with
        // this account among its accounts, or be the account's own code.
        if (code.empty()) return a.clientCode;
        for (const auto& c : m.sc.clientCodes)
            if (c.code == code && c.firm == firm.id &&
                std::find(c.accounts.begin(), c.accounts.end(), a.id) != c.accounts.end())
                return code;
        if (code == a.clientCode) return code;
        // refuse never returns, so no value is needed after it.
        refuse(M::UnknownClient, {shorten(code, 12), a.id});
    }
    int64_t price(const SecState& sec, const std::string& name = "PRICE") const {
        auto v = p.num(name);
        // The value is the raw integer of the FIXED field, in units of 10^-decimals. With step 5
        // and 2 decimals, 1235 passes and 1234 is refused, with the step shown as "0.05".
        if (!v || *v <= 0 || *v % sec.info->minStep != 0)
            refuse(M::BadPrice, {formatScaled(sec.info->minStep, sec.info->decimals)});
        return *v;
    }
    int64_t quantity(const std::string& name = "QUANTITY") const {
        auto v = p.num(name);
        if (!v || *v <= 0) refuse(M::BadQuantity);
        return *v;
    }
    std::string settleCode(const ScBoard& b, bool repo) const {
        std::string code = p.str("SETTLECODE");
        if (code.empty()) code = b.settleCode;
        // A blank code takes the board's default. The code must exist and be a repo code (one with
        // a positive repoTerm) exactly when repo is set.
        const ScSettleCode* c = m.sc.settleCode(code);
        // The cancel code settles terminations alone, and they settle by nothing else.
        if (!c || (c->repoTerm > 0) != repo || (code == "CANCEL") != (b.id == "CANC"))
            refuse(M::UnknownSettle, {shorten(code, 12)});
        return code;
    }
    std::string counterparty() const {
        const std::string& cp = need("CPFIRMID");
        // The firm must exist and differ from the user's own.
        if (!m.sc.firm(cp)) refuse(M::UnknownFirm, {shorten(cp, 12)});
        if (cp == firm.id) refuse(M::OwnFirm);
        return cp;
    }
};

namespace {

using Tx = Exchange::Impl::Tx;

// Reads the fixed-width text by the transaction's parameters: CHAR padded with blanks, INTEGER
// and FIXED with zeros, DATE yyyymmdd, TIME hhmmss; a parameter of blanks only is empty.
Params readParams(const Tx& t, const TransactionDef& def, const Metadata& md, const std::string& raw) {
    // Lengths are counted in UTF-8 characters, not bytes, so the text must first be valid UTF-8.
    // With widths 12 and 1, a 13-character text is needed, and "ABC" padded to 12 followed by "B"
    // gives ABC and B.
    auto starts = utf8Starts(raw);
    if (!starts) t.refuse(M::BadText);
    std::size_t want = 0;
    // Negative widths count as zero characters.
    for (const auto& f : def.params) want += static_cast<std::size_t>(std::max(0, f.size));
    if (starts->size() != want) t.refuse(M::BadLength, {std::to_string(starts->size()), std::to_string(want)});
    Params p;
    std::size_t at = 0;
    for (const auto& f : def.params) {
        std::size_t n = static_cast<std::size_t>(std::max(0, f.size));
        // Character positions become byte offsets through starts; a position past the last
        // character means the end of the text.
        std::size_t from = at < starts->size() ? (*starts)[at] : raw.size();
        std::size_t to = at + n < starts->size() ? (*starts)[at + n] : raw.size();
        at += n;
        std::string piece = raw.substr(from, to - from);
        // Any byte below 0x20, and 0x7F, refuses the text. Multi-byte UTF-8 bytes are 0x80 and
        // above, so they pass.
        for (char& c : piece) {
            auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u != 0x7f) continue;
            // Line breaks of a message become blanks; control characters go nowhere else.
            if (f.name == "MESSAGE" && (c == '\r' || c == '\n' || c == '\t'))
                c = ' ';
            else
                t.refuse(M::BadText);
        }
        // Every parameter gets a text entry even when blank, but a blank one gets no number and
        // skips the type and enum checks.
        std::string v = trim(piece);
        p.text[f.name] = v;
        if (v.empty()) continue;
        if (f.type == "INTEGER" || f.type == "FIXED") {
            // Only plain digits within parseInteger's 18-character limit make a number. A FIXED
            // value keeps its digits as an integer, so "001234" becomes 1234.
            auto num = allDigits(v) ? parseInteger(v) : std::nullopt;
            if (!num) t.refuse(M::BadNumber, {f.name});
            p.number[f.name] = *num;
        } else if (f.type == "DATE") {
            // A date is only validated, through Date::parse after dashes are inserted; it keeps
            // its yyyymmdd text and gets no number.
            if (v.size() != 8 || !allDigits(v) ||
                !Date::parse(v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2)))
                t.refuse(M::BadValue, {f.name});
        } else if (f.type == "TIME") {
            // hhmmss becomes seconds of the day, so "093000" gives 34200.
            auto secs = v.size() == 6 && allDigits(v)
                            ? parseTimeOfDay(v.substr(0, 2) + ":" + v.substr(2, 2) + ":" + v.substr(4, 2))
                            : std::nullopt;
            if (!secs) t.refuse(M::BadValue, {f.name});
            p.number[f.name] = *secs;
        }
        if (!f.enumType.empty()) {
            // A known type with constants restricts the value to one of them, compared after
            // trimming. An unknown type, or one with no constants, lets any value through.
            const TypeDef* type = md.type(f.enumType);
            if (type && !type->consts.empty() &&
                std::none_of(type->consts.begin(), type->consts.end(),
                             [&](const ConstDef& c) { return trim(c.value) == v; }))
                t.refuse(M::BadValue, {f.name});
        }
    }
    return p;
}

// Shows at most five numbers, then an ellipsis: 5 to 10 give "#5, #6, #7, #8, #9, ...".
std::string list(const std::vector<int64_t>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size() && i < 5; ++i) out += (i ? ", #" : "#") + std::to_string(numbers[i]);
    if (numbers.size() > 5) out += ", ...";
    return out;
}

}  // namespace

// ---- orders ----

std::string Exchange::Impl::txOrder(Tx& t) {
    // Only a trader may enter orders, on a board offering method 0 or 1 whose trading is open.
    t.requireTrader();
    const ScBoard& b = t.board(t.need("SECBOARD"), {0, 1}, true);
    SecState& sec = t.security(b.id, t.need("SECCODE"));
    OrderEntry e;
    e.side = t.side();
    e.mktLimit = t.flag("MKTLIMIT", "LM", 'L');
    e.splitFlag = t.flag("SPLITFLAG", "SO", 'S');
    e.immCancel = t.flag("IMMCANCEL", "WN", ' ');
    e.quantity = t.quantity();
    // A market order carries price 0 and skips the price-step check.
    e.price = e.mktLimit == 'M' ? 0 : t.price(sec);
    const ScAccount& a = t.account(t.need("ACCOUNT"), sec);
    e.clientCode = t.clientCode(a);
    e.firm = t.firm.id, e.user = t.user.id, e.account = a.id, e.board = b.id, e.security = sec.info->code;
    e.brokerRef = t.p.str("BROKERREF"), e.extRef = t.p.str("EXTREF");
    // What the order needs must be free: securities for a sale, money for a purchase at a limit.
    if (e.side == 'S') {
        // Securities are held per "account|security". The free amount is the holding less what is
        // already planned for sale, compared with lots times the lot size.
        auto h = holdings.find(a.id + "|" + sec.info->code);
        int64_t free = h == holdings.end() ? 0 : h->second.current - h->second.planSell;
        if (free < e.quantity * sec.info->lotSize) t.refuse(M::NoSecurities);
    } else if (e.mktLimit == 'L') {
        // Money is checked only for a limit purchase. The value at the limit price plus accrued
        // interest is compared with the bank account's money less what open purchases already
        // hold.
        auto mo = money.find(a.bankAccount);
        int64_t free = mo == money.end() ? 0 : mo->second.current - mo->second.orderBuy;
        if (free < valueCents(sec, e.price, e.quantity) + accruedCents(sec, e.quantity)) t.refuse(M::NoMoney);
    }
    // Every check that can refuse has run, so the check-only call stops here with nothing changed.
    if (t.before) return t.canExecute();
    // Trades appended from here on are the ones this order made on entry.
    std::size_t firstTrade = trades.size();
    Dirty d;
    // enter collects its changes in d, and flush is called with it before the order is read back.
    std::size_t idx = enter(e, d);
    flush(d);
    // The order is read by index after flush.
    const Order& o = orders[idx];
    std::string text = say(t.lang, M::OrderEntered, {std::to_string(o.no)});
    if (trades.size() > firstTrade) {
        std::vector<int64_t> nos;
        for (std::size_t i = firstTrade; i < trades.size(); ++i) nos.push_back(trades[i].no);
        // Lots traded are quantity less balance. With 3 lots traded in trades #41 and #42, the
        // text adds "Traded 3 lots in trades #41, #42."
        text += " " + say(t.lang, M::OrderTraded, {std::to_string(o.quantity - o.balance), list(nos)});
    }
    // A status of 'C' with lots left adds how many lots were cancelled.
    if (o.status == 'C' && o.balance > 0) text += " " + say(t.lang, M::OrderRestCancelled, {std::to_string(o.balance)});
    // The answer carries the entered-order code whatever pieces were added.
    return answer(msg(M::OrderEntered).code, text);
}

std::string Exchange::Impl::txWithdrawOrder(Tx& t) {
    t.requireTraderOrStaff();
    int64_t no = t.needNum("ORDERNO");
    std::string n = std::to_string(no);
    // Order numbers are kFirstOrderNo plus the order's index, so this range check also makes the
    // index below valid.
    if (no < kFirstOrderNo || no - kFirstOrderNo >= static_cast<int64_t>(orders.size()))
        t.refuse(M::OrderNotFound, {n});
    std::size_t idx = static_cast<std::size_t>(no - kFirstOrderNo);
    // Rights are checked before status, so an inactive order of another firm is reported as
    // someone else's.
    t.mayTouch(orders[idx].firm, orders[idx].user, M::ObjOrder, n);
    // Only an order with status 'O' can be withdrawn.
    if (orders[idx].status != 'O') t.refuse(M::OrderInactive, {n});
    if (t.before) return t.canExecute();
    Dirty d;
    withdraw(idx, d);
    flush(d);
    return t.ok(M::OrderWithdrawn, {n});
}

std::string Exchange::Impl::txWithdrawOrders(Tx& t) {
    t.requireTraderOrStaff();
    const Params& p = t.p;
    const std::string &firmId = p.str("FIRMID"), &trader = p.str("TRADERID"), &board = p.str("SECBOARD");
    const std::string &code = p.str("SECCODE"), &account = p.str("ACCOUNT"), &side = p.str("BUYSELL");
    // Withdraws every open order that matches all the given filters; a blank filter matches
    // anything. A filter naming another firm or user needs the matching rights before anything is
    // scanned, and zero matches still succeed, with count 0.
    if (!firmId.empty() && firmId != t.firm.id && !t.staff()) t.refuse(M::OtherFirm, {t.obj(M::ObjOrders)});
    if (!trader.empty() && trader != t.user.id && !t.manager() && !t.staff())
        t.refuse(M::OtherUser, {t.obj(M::ObjOrders)});
    if (!board.empty()) {
        if (!sc.board(board)) t.refuse(M::UnknownBoard, {shorten(board, 12)});
        t.selected(board);
    }
    // The security code is checked against all securities, not against the given board.
    if (!code.empty() && !sc.security(code)) t.refuse(M::UnknownSecurity, {shorten(code, 12), board});
    if (!account.empty()) {
        const ScAccount* a = sc.account(account);
        if (!a) t.refuse(M::UnknownAccount, {shorten(account, 12)});
        // Staff may name another firm's account; others may not.
        if (a->firm != t.firm.id && !t.staff()) t.refuse(M::OtherFirm, {t.obj(M::ObjAccount, account)});
    }
    // CONDITION matters only with PRICE: '=' keeps equal prices, '<' lower ones and '>' higher
    // ones, so '<' with 1000 keeps orders priced under 1000.
    char cond = t.flag("CONDITION", "=<>", '=');
    auto price = p.num("PRICE");
    std::vector<std::size_t> hit;
    auto consider = [&](std::size_t i) {
        const Order& o = orders[i];
        const SecState& s = secs[o.sec];
        // Orders the user may not touch are skipped silently rather than refused.
        if (o.status != 'O' || !t.touches(o.firm, o.user)) return;
        if ((!firmId.empty() && o.firm != firmId) || (!trader.empty() && o.user != trader) ||
            (!board.empty() && s.board->id != board) || (!code.empty() && s.info->code != code) ||
            (!account.empty() && o.account != account) || (!side.empty() && o.side != side[0]) ||
            (!p.str("EXTREF").empty() && o.extRef != p.str("EXTREF")))
            return;
        if (price && !(cond == '=' ? o.price == *price : cond == '<' ? o.price < *price : o.price > *price)) return;
        hit.push_back(i);
    };
    // Staff scan all orders. Others scan only their firm's orders, since touches lets no other
    // order through for them.
    if (t.staff()) {
        for (std::size_t i = 0; i < orders.size(); ++i) consider(i);
    } else if (auto it = ordersByFirm.find(t.firm.id); it != ordersByFirm.end()) {
        for (std::size_t i : it->second) consider(i);
    }
    if (t.before) return t.canExecute();
    Dirty d;
    // Withdrawals go in index order, with all changes gathered in one d and flushed once.
    for (std::size_t i : hit) withdraw(i, d);
    flush(d);
    return t.ok(M::OrdersWithdrawn, {std::to_string(hit.size())});
}

// ---- quotes ----

// The price of a repo from its value and quantity, on the price step; the previous price without them.
static int64_t repoPrice(const SecState& sec, int64_t valueCents, int64_t lots) {
    // Divides the value in cents over lots*lotSize securities, scales it to the price's decimals,
    // then rounds to the nearest step, with one step as the minimum. With 105000 cents, 1 lot of
    // 10, 2 decimals and step 10: 105000*100/1000 = 10500, which stays 10500.
    if (valueCents <= 0 || lots <= 0) return sec.info->prevPrice;
    int64_t p = mulDiv(valueCents, pow10(sec.info->decimals), lots * sec.info->lotSize * 100);
    int64_t step = sec.info->minStep;
    return std::max(step, (p + step / 2) / step * step);
}

std::string Exchange::Impl::txQuote(Tx& t, bool repo) {
    t.requireTrader();
    // Quotes need method 16 on the board, repo quotes method 10.
    const ScBoard& b = t.board(t.need("SECBOARD"), {repo ? 10 : 16}, true);
    SecState& sec = t.security(b.id, t.need("SECCODE"));
    Quote q;
    q.side = t.side();
    q.withdrawFlag = t.flag("WITHDRAWFLAG", "YN", 'N');
    if (repo) {
        auto value = t.p.num("REPOORDERVALUE");
        auto lots = t.p.num("QUANTITY");
        // Without QUANTITY, a repo's lots are its value divided by one lot's value at the previous
        // price, with at least one lot.
        if (!lots && value && *value > 0)
            lots = std::max<int64_t>(1, *value / std::max<int64_t>(1, valueCents(sec, sec.info->prevPrice, 1)));
        if (!lots || *lots <= 0) t.refuse(M::BadQuantity);
        q.quantity = *lots;
        q.repoRate = t.p.num("REPORATE").value_or(0);
        std::string code = t.p.str("SETTLECODE");
        const ScSettleCode* c = code.empty() ? nullptr : sc.settleCode(code);
        // The term comes from REPOTERM, else from the given settlement code, else 0.
        q.repoTerm = static_cast<int>(t.p.num("REPOTERM").value_or(c ? c->repoTerm : 0));
        // Without a settlement code, the last code whose term equals the quote's term is taken;
        // failing that, the board's default.
        if (code.empty())
            for (const auto& x : sc.settleCodes)
                if (x.repoTerm == q.repoTerm && q.repoTerm > 0) code = x.code;
        if (code.empty()) code = b.settleCode;
        c = sc.settleCode(code);
        // The chosen code must exist and be a repo code.
        if (!c || c->repoTerm <= 0) t.refuse(M::UnknownSettle, {shorten(code, 12)});
        // Rate and term are checked after the settlement code, so a bad code is reported first.
        if (q.repoRate <= 0 || q.repoTerm <= 0) t.refuse(M::BadRate);
        q.settleCode = code;
        // The price is derived from the value; without a value it is the previous price.
        q.price = repoPrice(sec, value.value_or(0), q.quantity);
    } else {
        q.price = t.price(sec);
        q.quantity = t.quantity();
        q.settleCode = t.settleCode(b, false);
    }
    if (t.before) return t.canExecute();
    // Numbers follow the position in quotes, so they are assigned just before the push.
    q.no = kFirstQuoteNo + static_cast<int64_t>(quotes.size());
    q.time = now();
    q.board = b.id, q.security = sec.info->code, q.firm = t.firm.id, q.user = t.user.id, q.repo = repo;
    quotes.push_back(q);
    publishQuote(quotes.back());
    return t.ok(M::QuoteEntered, {std::to_string(q.no)});
}

std::string Exchange::Impl::txWithdrawQuote(Tx& t, bool byNumber) {
    t.requireTraderOrStaff();
    const Params& p = t.p;
    auto no = p.num("QUOTENO");
    // By number, QUOTENO is required and names one quote. Otherwise a given QUOTENO is one more
    // filter among those below, and quotes that do not match are skipped silently.
    if (byNumber) {
        // needNum refuses a blank QUOTENO, so no holds a value from here on.
        std::string n = std::to_string(t.needNum("QUOTENO"));
        if (*no < kFirstQuoteNo || *no - kFirstQuoteNo >= static_cast<int64_t>(quotes.size()))
            t.refuse(M::QuoteNotFound, {n});
        Quote& q = quotes[static_cast<std::size_t>(*no - kFirstQuoteNo)];
        t.mayTouch(q.firm, q.user, M::ObjQuote, n);
        if (q.status != 'O') t.refuse(M::QuoteInactive, {n});
        if (t.before) return t.canExecute();
        // Status 'W' and the withdrawal time are set before publishQuote is called.
        q.status = 'W';
        q.withdrawTime = now();
        publishQuote(q);
        return t.ok(M::QuoteWithdrawn, {n});
    }
    const std::string &firmId = p.str("FIRMID"), &trader = p.str("TRADERID"), &board = p.str("SECBOARD");
    if (!firmId.empty() && firmId != t.firm.id && !t.staff()) t.refuse(M::OtherFirm, {t.obj(M::ObjQuotes)});
    if (!trader.empty() && trader != t.user.id && !t.manager() && !t.staff())
        t.refuse(M::OtherUser, {t.obj(M::ObjQuotes)});
    if (!board.empty()) {
        if (!sc.board(board)) t.refuse(M::UnknownBoard, {shorten(board, 12)});
        t.selected(board);
    }
    std::vector<std::size_t> hit;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const Quote& q = quotes[i];
        if (q.status != 'O' || !t.touches(q.firm, q.user)) continue;
        if ((no && q.no != *no) || (!firmId.empty() && q.firm != firmId) || (!trader.empty() && q.user != trader) ||
            (!board.empty() && q.board != board) || (!p.str("SECCODE").empty() && q.security != p.str("SECCODE")) ||
            (!p.str("BUYSELL").empty() && q.side != p.str("BUYSELL")[0]) ||
            (!p.str("SETTLECODE").empty() && q.settleCode != p.str("SETTLECODE")))
            continue;
        hit.push_back(i);
    }
    if (t.before) return t.canExecute();
    // Every match has passed the rights and filter checks above; each is marked and published in
    // index order.
    for (std::size_t i : hit) {
        quotes[i].status = 'W';
        quotes[i].withdrawTime = now();
        publishQuote(quotes[i]);
    }
    return t.ok(M::QuotesWithdrawn, {std::to_string(hit.size())});
}

// ---- negotiated deals ----

std::string Exchange::Impl::txNegdeal(Tx& t, bool repo) {
    t.requireTrader();
    const std::string& boardId = t.need("SECBOARD");
    // Repo deals need a board with method 10, 20 or 21, plain deals one with method 2 or 18.
    const ScBoard& b = repo ? t.board(boardId, {10, 20, 21}, true) : t.board(boardId, {2, 18}, true);
    SecState& sec = t.security(b.id, t.need("SECCODE"));
    Negdeal d;
    d.side = t.side();
    const ScAccount& a = t.account(t.need("ACCOUNT"), sec);
    d.cpFirm = t.counterparty();
    if (repo) {
        auto value = t.p.num("REPOORDERVALUE");
        // The quantity is required here, unlike in a repo quote, and the rate must be positive.
        d.quantity = t.quantity();
        if (t.p.num("REPORATE").value_or(0) <= 0) t.refuse(M::BadRate);
        d.price = repoPrice(sec, value.value_or(0), d.quantity);
        std::string code = t.p.str("SETTLECODE");
        if (code.empty()) code = b.settleCode;
        // Any existing settlement code is accepted here, without the repo and cancel rules of
        // settleCode.
        if (!sc.settleCode(code)) t.refuse(M::UnknownSettle, {shorten(code, 12)});
        d.settleCode = code;
    } else {
        auto lots = t.p.num("QUANTITY");
        auto value = t.p.num("VALUE");
        // A deal entered by its overall amount: the price per security is the amount's share less
        // the accrued interest, and it must still fall on the price step.
        if (!t.p.num("PRICE") && value && *value > 0 && lots && *lots > 0) {
            // VALUE is in cents; it is divided over lots*lotSize securities and scaled to the
            // price's decimals. With 1010000 cents, 10 lots of 1 and 2 decimals, withInterest is
            // 101000 (1010.00); less 1000 of accrued interest, the price is 100000.
            int64_t withInterest = mulDiv(*value, pow10(sec.info->decimals), *lots * sec.info->lotSize * 100);
            int64_t price = withInterest - sec.accruedUnits;
            if (price <= 0 || price % sec.info->minStep != 0)
                t.refuse(M::BadPrice, {formatScaled(sec.info->minStep, sec.info->decimals)});
            d.price = price;
        } else {
            d.price = t.price(sec);
        }
        // With no lots or zero lots, the quantity is the value divided by one lot's value at the
        // price, rounded down. A value too small for one lot gives 0 and is refused.
        if ((!lots || *lots == 0) && value && *value > 0)
            lots = *value / std::max<int64_t>(1, valueCents(sec, d.price, 1));
        if (!lots || *lots <= 0) t.refuse(M::BadQuantity);
        d.quantity = *lots;
        d.settleCode = t.settleCode(b, false);
    }
    d.clientCode = t.clientCode(a);
    d.firm = t.firm.id, d.user = t.user.id, d.board = b.id, d.security = sec.info->code, d.account = a.id;
    d.brokerRef = t.p.str("BROKERREF"), d.matchRef = t.p.str("MATCHREF");
    // Boards that amend trades need MATCHREF to name the trade. The reference must be the trade
    // number written plainly: "0012" fails for trade 12, because the round-trip through to_string
    // differs.
    if (b.amendsTrades()) {
        // A termination or correction names, by its match reference, an unsettled trade of the
        // same security between the two firms.
        const std::string ref = trim(d.matchRef);
        const auto no = parseInteger(ref);
        const ScUsTrade* u = no ? usTrade(*no) : nullptr;
        const bool found =
            u && std::to_string(u->tradeNo) == ref && u->security == d.security &&
            ((u->buyer == d.firm && u->seller == d.cpFirm) || (u->seller == d.firm && u->buyer == d.cpFirm));
        if (!found) t.refuse(M::TradeNotFound, {shorten(ref, 12)});
    }
    d.valueCents = valueCents(sec, d.price, d.quantity);
    d.accruedCents = accruedCents(sec, d.quantity);

    // Accepting a received deal: the same terms from the other side make the trade.
    int64_t accepted = t.p.num("ACCEPTEDORDERNO").value_or(0);
    Negdeal* other = nullptr;
    if (accepted > 0) {
        std::string n = std::to_string(accepted);
        if (accepted < kFirstDealNo || accepted - kFirstDealNo >= static_cast<int64_t>(negdeals.size()))
            t.refuse(M::DealNotFound, {n});
        other = &negdeals[static_cast<std::size_t>(accepted - kFirstDealNo)];
        // The accepted deal must come from another firm and be addressed to this firm, or to
        // everyone, which a cpFirm starting with '*' means.
        if (other->firm == t.firm.id || (other->cpFirm != t.firm.id && !other->cpFirm.starts_with("*")))
            t.refuse(M::OtherFirm, {t.obj(M::ObjDeal, n)});
        if (other->status != 'O') t.refuse(M::DealInactive, {n});
        // Every term must match except the side, which must be opposite, and the accepted deal's
        // author must be the counterparty named here.
        if (other->board != d.board || other->security != d.security || other->price != d.price ||
            other->quantity != d.quantity || other->side == d.side || other->firm != d.cpFirm ||
            other->settleCode != d.settleCode)
            t.refuse(M::TermsDiffer, {n});
    }
    if (t.before) return t.canExecute();
    // Deal numbers follow the position in negdeals.
    d.no = kFirstDealNo + static_cast<int64_t>(negdeals.size());
    d.time = now();
    if (!other) {
        negdeals.push_back(d);
        publishNegdeal(negdeals.back());
        const ScFirm* cp = sc.firm(d.cpFirm);
        // The firm as the session's language names it.
        const std::string& name = t.lang == Language::English ? cp->latName : cp->name;
        return t.ok(M::DealSent, {std::to_string(d.no), name.empty() ? cp->id : name});
    }
    // The trade settles later: it joins both firms' unsettled trades and their planned positions.
    d.status = 'M';
    // The acceptance takes the offer's match reference when it gives none.
    if (d.matchRef.empty()) d.matchRef = other->matchRef;
    // The index is taken before push_back, which can reallocate negdeals and leave other dangling;
    // both references are taken again after it.
    std::size_t otherIdx = static_cast<std::size_t>(other - negdeals.data());
    negdeals.push_back(d);
    Negdeal& mine = negdeals.back();
    Negdeal& theirs = negdeals[otherIdx];
    theirs.status = 'M';
    // Buyer and seller come from whichever deal has side 'B'.
    const Negdeal& buy = mine.side == 'B' ? mine : theirs;
    const Negdeal& sell = mine.side == 'B' ? theirs : mine;
    ScUsTrade u;
    // The counter is incremented first, so lastUsTradeNo is this trade's number in the answer.
    u.tradeNo = ++lastUsTradeNo;
    u.price = mine.price, u.quantity = mine.quantity;
    u.buyer = buy.firm, u.buyerAccount = buy.account, u.seller = sell.firm, u.sellerAccount = sell.account;
    u.kind = "N", u.board = mine.board, u.security = mine.security, u.status = "P", u.settleCode = mine.settleCode;
    u.buyerRef = buy.brokerRef, u.sellerRef = sell.brokerRef, u.buyerClient = buy.clientCode;
    u.sellerClient = sell.clientCode;
    // The trade date is the current one; the settlement date comes from settleDate for the deal's
    // code.
    u.tradeDate = sc.tradeDate, u.settleDate = settleDate(mine.settleCode);
    addUsTrade(std::move(u));
    publishNegdeal(theirs);
    publishNegdeal(mine);
    return t.ok(M::DealAccepted, {std::to_string(theirs.no), std::to_string(lastUsTradeNo)});
}

std::string Exchange::Impl::txWithdrawNegdeal(Tx& t, bool byNumber) {
    t.requireTraderOrStaff();
    const Params& p = t.p;
    // 'S' withdraws deals the firm sent and 'R' rejects deals it received; 'S' is the default.
    char sentRecv = t.flag("SENTRECV", "SR", 'S');
    // Sent deals are withdrawn by their authors' rights; received ones are rejected by the firm
    // they were offered to, and an offer to everybody is nobody's to reject.
    auto check = [&](const Negdeal& d, bool refuse) -> bool {
        // With refuse set, the first failing check refuses with its reason. Without it, check only
        // reports whether the deal qualifies, for the bulk scan.
        std::string n = std::to_string(d.no);
        if (sentRecv == 'S') {
            if (!t.touches(d.firm, d.user)) {
                if (refuse) t.mayTouch(d.firm, d.user, M::ObjDeal, n);
                return false;
            }
        } else {
            // A received deal must be addressed to this firm by id and come from another firm. One
            // addressed with '*' fails here, and when refusing it gets ToAll instead of OtherFirm.
            if (d.cpFirm != t.firm.id || d.firm == t.firm.id) {
                if (refuse) {
                    if (d.cpFirm.starts_with("*") && d.firm != t.firm.id) t.refuse(M::ToAll, {n});
                    t.refuse(M::OtherFirm, {t.obj(M::ObjDeal, n)});
                }
                return false;
            }
        }
        if (d.status != 'O') {
            if (refuse) t.refuse(M::DealInactive, {n});
            return false;
        }
        return true;
    };
    auto apply = [&](Negdeal& d) {
        // Sent deals become 'W' and received ones 'R', matching the withdrawn and rejected texts.
        d.status = sentRecv == 'S' ? 'W' : 'R';
        d.withdrawTime = now();
        publishNegdeal(d);
    };
    if (byNumber) {
        int64_t no = t.needNum("DEALNO");
        std::string n = std::to_string(no);
        if (no < kFirstDealNo || no - kFirstDealNo >= static_cast<int64_t>(negdeals.size()))
            t.refuse(M::DealNotFound, {n});
        Negdeal& d = negdeals[static_cast<std::size_t>(no - kFirstDealNo)];
        check(d, true);
        if (t.before) return t.canExecute();
        apply(d);
        return t.ok(sentRecv == 'S' ? M::DealWithdrawn : M::DealRejected, {n});
    }
    const std::string &firmId = p.str("FIRMID"), &userId = p.str("USERID");
    // FIRMID and USERID rights are checked only for sent deals; for received ones, check already
    // limits the scan to deals addressed to this firm.
    if (sentRecv == 'S') {
        if (!firmId.empty() && firmId != t.firm.id && !t.staff()) t.refuse(M::OtherFirm, {t.obj(M::ObjDeals)});
        if (!userId.empty() && userId != t.user.id && !t.manager() && !t.staff())
            t.refuse(M::OtherUser, {t.obj(M::ObjDeals)});
    }
    // Either name for the board parameter is accepted, and each filters the scan below.
    for (const char* b : {"SECBOARD", "BOARDID"}) {
        const std::string& board = p.str(b);
        if (board.empty()) continue;
        if (!sc.board(board)) t.refuse(M::UnknownBoard, {shorten(board, 12)});
        t.selected(board);
    }
    auto no = p.num("DEALNO");
    std::vector<std::size_t> hit;
    for (std::size_t i = 0; i < negdeals.size(); ++i) {
        const Negdeal& d = negdeals[i];
        if (!check(d, false)) continue;
        // A DEALNO above 0 narrows the scan to that one deal.
        if ((no && *no > 0 && d.no != *no) || (!firmId.empty() && d.firm != firmId) ||
            (!userId.empty() && d.user != userId) || (!p.str("SECBOARD").empty() && d.board != p.str("SECBOARD")) ||
            (!p.str("BOARDID").empty() && d.board != p.str("BOARDID")) ||
            (!p.str("SECCODE").empty() && d.security != p.str("SECCODE")) ||
            (!p.str("BUYSELL").empty() && d.side != p.str("BUYSELL")[0]))
            continue;
        hit.push_back(i);
    }
    if (t.before) return t.canExecute();
    for (std::size_t i : hit) apply(negdeals[i]);
    return t.ok(M::DealsDone, {std::to_string(hit.size())});
}

// ---- reports on unsettled trades ----

std::string Exchange::Impl::txReport(Tx& t) {
    t.requireTrader();
    // Only reports on single trades are taken; NUMTRADES defaults to 1.
    int64_t trades = t.p.num("NUMTRADES").value_or(1);
    if (trades != 1) t.refuse(M::BadValue, {"NUMTRADES"});
    int64_t no = t.needNum("TRADENO");
    std::string n = std::to_string(no);
    const std::string& side = t.p.str("BUYSELL");
    if (!side.empty() && side != "B" && side != "S") t.refuse(M::BadValue, {"BUYSELL"});
    const ScUsTrade* u = usTrade(no);
    // The trade must exist and have this firm on one side.
    if (!u || (u->buyer != t.firm.id && u->seller != t.firm.id)) t.refuse(M::TradeNotFound, {n});
    // Without BUYSELL, the side is the firm's role, buyer when the firm is on both sides. A given
    // side that the firm does not hold is refused.
    bool buyer = side.empty() ? u->buyer == t.firm.id : side == "B";
    if ((buyer ? u->buyer : u->seller) != t.firm.id) t.refuse(M::WrongSide, {side, n});
    // A trade with status "M" is refused as settled.
    if (u->status == "M") t.refuse(M::TradeSettled, {n});
    // Withdrawn reports do not block a new one.
    for (const auto& r : sc.reports)
        if (r.tradeNo == no && r.from == t.firm.id && r.status != "W") t.refuse(M::ReportExists, {n});
    if (t.before) return t.canExecute();
    // Report numbers continue after the highest so far, and the first one is 8000001.
    int64_t last = 8000000;
    for (const auto& r : sc.reports) last = std::max(last, r.reportNo);
    // The report is addressed to the firm on the trade's other side.
    ScReport r{last + 1, no, t.firm.id, t.user.id, buyer ? u->seller : u->buyer, "O", now(), -1};
    std::string text = say(t.lang, M::ReportEntered, {std::to_string(r.reportNo), n});
    // The counterparty's open report on the same trade and this one match each other.
    for (auto& x : sc.reports)
        if (x.tradeNo == no && x.from == r.to && x.status == "O") {
            // Matching sets both reports to "M". r is pushed afterwards, so it is never matched
            // against itself.
            x.status = r.status = "M";
            text += " " + say(t.lang, M::ReportMatched, {std::to_string(x.reportNo)});
        }
    sc.reports.push_back(r);
    // Both firms' report lists are refilled, and the trade is published again.
    for (const std::string& f : {r.from, r.to}) refill("REPORTS|" + f);
    publishUsTrade(*u);
    return answer(msg(M::ReportEntered).code, text);
}

std::string Exchange::Impl::txWithdrawReport(Tx& t) {
    t.requireTraderOrStaff();
    const std::string &firmId = t.p.str("FIRMID"), &trader = t.p.str("TRADERID");
    auto no = t.p.num("REPORTNO");
    // With a REPORTNO above 0, that report must exist and be the user's to touch, and only it is
    // withdrawn. Otherwise FIRMID and TRADERID filter the scan, with rights checked for them.
    if (no && *no > 0) {
        std::string n = std::to_string(*no);
        auto it =
            std::find_if(sc.reports.begin(), sc.reports.end(), [&](const ScReport& r) { return r.reportNo == *no; });
        if (it == sc.reports.end()) t.refuse(M::ReportNotFound, {n});
        t.mayTouch(it->from, it->user, M::ObjReport, n);
    } else {
        if (!firmId.empty() && firmId != t.firm.id && !t.staff()) t.refuse(M::OtherFirm, {t.obj(M::ObjReports)});
        if (!trader.empty() && trader != t.user.id && !t.manager() && !t.staff())
            t.refuse(M::OtherUser, {t.obj(M::ObjReports)});
    }
    std::vector<std::size_t> hit;
    for (std::size_t i = 0; i < sc.reports.size(); ++i) {
        const ScReport& r = sc.reports[i];
        if ((no && *no > 0 && r.reportNo != *no) || (!firmId.empty() && r.from != firmId) ||
            (!trader.empty() && r.user != trader) || !t.touches(r.from, r.user))
            continue;
        // A report that is not open refuses a by-number withdrawal but is skipped in bulk.
        if (r.status != "O") {
            if (no && *no > 0) t.refuse(M::ReportInactive, {std::to_string(*no)});
            continue;
        }
        hit.push_back(i);
    }
    if (t.before) return t.canExecute();
    // Each affected firm and trade is refreshed once, however many reports touched it.
    std::set<std::string> firms;
    std::set<int64_t> trades;
    for (std::size_t i : hit) {
        sc.reports[i].status = "W";
        sc.reports[i].withdrawTime = now();
        firms.insert(sc.reports[i].from);
        firms.insert(sc.reports[i].to);
        trades.insert(sc.reports[i].tradeNo);
    }
    for (const auto& f : firms) refill("REPORTS|" + f);
    for (int64_t no : trades)
        if (const ScUsTrade* u = usTrade(no)) publishUsTrade(*u);
    return t.ok(M::ReportsWithdrawn, {std::to_string(hit.size())});
}

// ---- assets, messages, the session ----

std::string Exchange::Impl::txAssetWithdrawal(Tx& t) {
    t.requireTrader();
    // A blank SECBOARD means TRAN. The board needs method 3, and a withdrawal goes through even
    // while the board is not trading.
    std::string boardId = t.p.str("SECBOARD").empty() ? std::string("TRAN") : t.p.str("SECBOARD");
    const ScBoard& b = t.board(boardId, {3}, false);
    const ScAccount& a = t.account(t.need("ACCOUNT"));
    std::string code = t.need("SECCODE");
    int64_t qty = t.quantity();
    std::string cp = t.p.str("CPFIRMID");
    if (!cp.empty() && !sc.firm(cp)) t.refuse(M::UnknownFirm, {shorten(cp, 12)});
    // SECCODE names money when it equals a currency code, securities otherwise.
    bool cash =
        std::any_of(sc.currencies.begin(), sc.currencies.end(), [&](const ScCurrency& c) { return c.code == code; });
    auto mo = cash ? money.find(a.bankAccount) : money.end();
    // The terminal asks for money as "UAH" whatever the account's currency: the account's own.
    if (cash && code == "UAH" && mo != money.end()) code = mo->second.currency;
    if (cash) {
        // Money: the quantity is an amount in hundredths of the currency.
        if (mo == money.end() || mo->second.currency != code) t.refuse(M::OtherCurrency, {a.id, code});
        // For money, qty is in hundredths and must fit within the account's money less what open
        // purchases hold.
        if (mo->second.current - mo->second.orderBuy < qty) t.refuse(M::NoMoney);
    } else {
        if (!sc.security(code)) t.refuse(M::UnknownSecurity, {shorten(code, 12), b.id});
        auto h = holdings.find(a.id + "|" + code);
        // For securities, qty must fit within the holding less what is planned for sale.
        if (h == holdings.end() || h->second.current - h->second.planSell < qty) t.refuse(M::NoSecurities);
    }
    if (t.before) return t.canExecute();
    if (cash) {
        // money[] and holdings[] use operator[], and the checks above have confirmed that the
        // entries exist.
        money[a.bankAccount].current -= qty;
        publishMoney(a.bankAccount);
    } else {
        holdings[a.id + "|" + code].current -= qty;
        publishHolding(a.id, code);
    }
    sc.withdrawals.push_back({t.firm.id, t.user.id, a.id, code, qty, now(), cp});
    refill("TRADES|" + t.firm.id, "WITHDRAW");
    // The number is taken after the push, so the first withdrawal is kFirstWithdrawalNo + 1.
    return t.ok(M::AssetsWithdrawn, {std::to_string(kFirstWithdrawalNo + static_cast<int64_t>(sc.withdrawals.size()))});
}

std::string Exchange::Impl::txMessage(Tx& t) {
    Message m;
    // Any user may send messages; no trading right is needed.
    m.text = t.p.str("MESSAGE");
    if (m.text.empty()) t.refuse(M::EmptyMessage);
    m.urgency = t.flag("URGENCY", "NU", 'N');
    char toExchange = t.flag("EXCHANGE", "YN01", 'N');
    m.toUser = t.p.str("USERIDTO");
    m.toFirm = t.p.str("FIRMIDTO");
    // An addressee must exist when one is given.
    if (!m.toUser.empty() && !sc.user(m.toUser)) t.refuse(M::UnknownUser, {shorten(m.toUser, 12)});
    if (!m.toFirm.empty() && !sc.firm(m.toFirm)) t.refuse(M::UnknownFirm, {shorten(m.toFirm, 12)});
    // Only the exchange writes to everybody; a member's message without an addressee goes to the exchange.
    if (m.toUser.empty() && m.toFirm.empty() && (toExchange == 'Y' || toExchange == '1' || !t.staff()))
        m.toFirm = sc.firm(sc.exchangeId) ? sc.exchangeId : std::string();
    if (t.before) return t.canExecute();
    // Message numbers start at 1 and follow the position in messages.
    m.no = static_cast<int64_t>(messages.size()) + 1;
    m.time = now();
    m.from = t.user.id;
    messages.push_back(m);
    publishMessage(messages.back());
    return t.ok(M::MessageSent);
}

std::string Exchange::Impl::txLanguage(Tx& t) {
    const std::string& id = t.need("LANGUAGEID");
    // The language is chosen before validation but used only once validation passes.
    Language lang = id == "R" ? Language::Russian : id == "U" ? Language::Ukrainian : Language::English;
    if (id != "E" && id != "R" && id != "U") t.refuse(M::BadValue, {"LANGUAGEID"});
    if (t.before) return t.canExecute();
    t.s.language = lang;
    // The confirmation is already written in the new language.
    return answer(msg(M::LanguageSet).code, say(lang, M::LanguageSet));
}

// Everything but the password change, which verifies hashes outside the lock; called under it.
std::string Exchange::Impl::runTransaction(Session& s, const std::string& name, const std::string& params,
                                           const std::string& sign, bool before) {
    // The Tx starts with empty parameters and the session's language, so refusals before
    // readParams come out in that language.
    Tx t{*this, s, *s.user, *s.firm, s.language, before, {}};
    try {
        const TransactionDef* def = md->transaction(name);
        // Known names come from the metadata; a name found there but without a handler below is
        // still refused as unknown.
        if (!def) t.refuse(M::UnknownTransaction, {shorten(name, 40)});
        // Users with a key sign every signed transaction; the check alone comes unsigned.
        if (!before && !s.user->publicKey.empty() && signedTransactions().count(name)) {
            if (sign.empty()) t.refuse(M::NeedSignature);
            // The signed message joins a fixed first line, the firm and user ids trimmed and
            // uppercased, the transaction name and the raw parameters, each separated by a line
            // feed.
            std::string message = "RAVO-SIGN-1\n" + upper(trim(s.user->firm)) + "\n" + upper(trim(s.user->id)) + "\n" +
                                  name + "\n" + params;
            if (!verifySignature(s.user->publicKey, message, sign)) t.refuse(M::BadSignature);
        }
        t.p = readParams(t, *def, *md, params);
        if (name == "ORDER") return txOrder(t);
        if (name == "WD_ORDER_BY_NUMBER") return txWithdrawOrder(t);
        if (name == "WD_ORDERS") return txWithdrawOrders(t);
        if (name == "QUOTE") return txQuote(t, false);
        if (name == "EXT_REPO_QUOTE") return txQuote(t, true);
        if (name == "WD_QUOTE") return txWithdrawQuote(t, false);
        if (name == "WD_QUOTE_BY_NUMBER") return txWithdrawQuote(t, true);
        if (name == "NEGDEAL") return txNegdeal(t, false);
        if (name == "EXT_REPO_NEGDEAL") return txNegdeal(t, true);
        if (name == "WD_NEGDEAL") return txWithdrawNegdeal(t, false);
        if (name == "WD_NEGDEAL_BY_NUMBER") return txWithdrawNegdeal(t, true);
        if (name == "REPORT") return txReport(t);
        if (name == "WD_REPORT") return txWithdrawReport(t);
        if (name == "ASSET_WITHDRAWAL") return txAssetWithdrawal(t);
        if (name == "MESSAGE_SEND") return txMessage(t);
        if (name == "CHANGE_LANGUAGE") return txLanguage(t);
        t.refuse(M::UnknownTransaction, {shorten(name, 40)});
    } catch (const Refusal& r) {
        return refusal(r.code, r.text);
    } catch (const std::invalid_argument&) {
        return refusal(msg(M::Failed).code, say(t.lang, M::Failed));
    }
}

std::string Exchange::exec(int64_t sessionId, const std::string& tranName, const std::string& params,
                           const std::string& sign, bool before) {
    Impl& m = *impl_;
    // Names are matched trimmed and uppercased.
    std::string name = upper(trim(tranName));
    if (name != "CHANGE_PASSWORD") {
        std::lock_guard<std::mutex> g(m.mu);
        // Every other transaction runs wholly under the lock.
        return m.runTransaction(m.session(sessionId), name, params, sign, before);
    }
    // The password change: the hashes are slow on purpose, so they are computed outside the lock.
    std::string stored, userId, current, fresh;
    Language lang = Language::English;
    {
        std::lock_guard<std::mutex> g(m.mu);
        Session& s = m.session(sessionId);
        lang = s.language;
        // Parameters are read under the lock with the same Tx checks; a refusal returns from
        // inside the lock's scope.
        Impl::Tx t{m, s, *s.user, *s.firm, s.language, before, {}};
        try {
            const TransactionDef* def = m.md->transaction(name);
            if (!def) t.refuse(M::UnknownTransaction, {name});
            t.p = readParams(t, *def, *m.md, params);
        } catch (const Refusal& r) {
            return refusal(r.code, r.text);
        }
        // Copies are taken so the hashing can run after the lock is released.
        stored = s.user->password;
        userId = s.user->id;
        current = t.p.str("CURRENTPW");
        fresh = t.p.str("NEWPW");
    }
    auto refuse = [&](M id) { return refusal(msg(id).code, say(lang, id)); };
    // A user without a stored password always gets WrongPassword.
    if (stored.empty() || !verifyPassword(current, stored)) return refuse(M::WrongPassword);
    // Length is counted in UTF-8 characters; invalid UTF-8 counts as none and is refused as weak.
    // The new password must also differ from the current one.
    if (utf8Starts(fresh).value_or(std::vector<std::size_t>{}).size() < 5 || fresh == current)
        return refuse(M::WeakPassword);
    // The check-only call stops after verifying, before the slow hashing.
    if (before) return answer(msg(M::CanExecute).code, say(lang, M::CanExecute));
    std::string hash = hashPassword(fresh);
    std::lock_guard<std::mutex> g(m.mu);
    // The user is looked up again by id, because the lock was released in between.
    auto it = std::find_if(m.sc.users.begin(), m.sc.users.end(), [&](const ScUser& u) { return u.id == userId; });
    // Another change in between wins; this one is refused rather than lost silently.
    if (it == m.sc.users.end() || it->password != stored) return refuse(M::WrongPassword);
    it->password = hash;
    return answer(msg(M::PasswordChanged).code, say(lang, M::PasswordChanged));
}

}  // namespace ravo::sim
