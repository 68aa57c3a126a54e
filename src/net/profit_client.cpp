/*
 * Asks the trading server's bond calculator for a yield or a price and turns its JSON answer into
 * a TProfitResponseRecord. CalcYield posts the session id, a fixed resource name and the caller's
 * parameter text to "info", then hands the answer to ReadAnswer. A failed request, or any
 * exception along the way, comes back as a record with code -1 and an error text instead of being
 * raised.
 */
#include "net/profit_client.h"

#include "core/exception.h"
#include "core/json.h"
#include "core/log.h"

#include <QDate>
#include <QLocale>

namespace {

QVariant Number(const TJson& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end()) return QVariant();
    // Numbers come back as double; text is trimmed and parsed with a dot decimal, so " 101.5 "
    // gives 101.5 and "n/a" gives an invalid QVariant.
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return v;
    }
    return QVariant();
}

// A text member; numbers are taken as written.
QString Text(const TJson& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end() || it->is_null()) return QString();
    if (it->is_string()) return FromStd(it->get<std::string>());
    // Other values are written as JSON text: 5 gives "5", true gives "true".
    return FromStd(it->dump());
}

bool IsNoError(const QString& text) {
    const QString t = text.trimmed();
    // Empty text, blanks only or "null" in any case all mean no error.
    return t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TProfitClient::TProfitClient() { ClientName = QStringLiteral("ProfitClient"); }

void TProfitClient::ParseError(const QByteArray& response, QString& errorText, int& halt) {
    TNetworkClient::ParseError(response, errorText, halt);
    // The base reading runs first; a "null" it yields is then treated as no error.
    if (IsNoError(errorText)) errorText.clear();
}

TProfitResponseRecord TProfitClient::ReadAnswer(const QByteArray& answer) {
    // An empty or blank answer raises before any JSON parse is tried.
    if (answer.trimmed().isEmpty()) throw Exception(QStringLiteral("Empty response on table request."));
    const TJson json = ParseJson(answer, QStringLiteral("Invalid JSON format."));
    TProfitResponseRecord r;
    auto code = json.find("code");
    // A missing or non-integer code reads 0, which differs from the -1 of a failed request.
    r.Code = code != json.end() && code->is_number_integer() ? code->get<int32_t>() : 0;
    r.Price = Number(json, "price");
    r.Percent = Number(json, "percent");
    r.Error = Text(json, "error");
    if (IsNoError(r.Error)) r.Error.clear();
    r.FaceValue = Text(json, "facevalue");
    // "yyyy-mm-dd", maybe with a time after it; the empty date of the server means none.
    const QDate date = QDate::fromString(Text(json, "cdate").left(10), QStringLiteral("yyyy-MM-dd"));
    // The terminal's one date form, as the tables and the dialogs show dates.
    if (date.isValid() && date != QDate(1899, 12, 30)) r.CouponDate = date.toString(QStringLiteral("dd.MM.yyyy"));
    r.AccruedInt = Text(json, "nkd");
    r.CouponValue = Text(json, "cval");
    // A JSON null already reads empty; this also clears the text "null", in any case.
    if (r.CouponValue.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) r.CouponValue.clear();
    r.DaysToPay = Text(json, "days");
    return r;
}

TProfitResponseRecord TProfitClient::CalcYield(int32_t sessionId, const QString& params) {
    TProfitResponseRecord r;
    try {
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["resource"] = "infoservice/profitability";
        body["params"] = ToStd(params);
        QByteArray answer;
        if (!Post(QStringLiteral("info"), MakeBody(body), answer)) {
            // The record keeps its default code -1 here.
            r.Error = ErrorText.isEmpty() ? QStringLiteral("Request failed.") : ErrorText;
            return r;
        }
        return ReadAnswer(answer);
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TProfitClient.CalcYield error"), e, LogSource);
        r = TProfitResponseRecord();
        r.Error = QStringLiteral("TProfitClient.CalcYield error: ") + ExceptionMessage(e);
        return r;
    }
}
