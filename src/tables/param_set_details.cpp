// The details of a logged transaction: its parameters as a set of its own kind and as one line.

#include "core/quoted_value.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "tables/param_sets.h"

#include <QLocale>

// A factory for a set by transaction name. While it is empty, DetailsParamSet returns null.
std::function<std::unique_ptr<TBaseParamSet>(const QString& tranName)> TTransDetailsParamSet::MakeParamSet;

namespace {

struct TParamLine {
    QString name;
    QString value;
};

// The NAME=value lines the log keeps.
std::vector<TParamLine> ParamLines(const QString& text) {
    // Lone CRs and CR LF both become line breaks, and empty lines are dropped. Each line is split
    // at its first '=' with the name trimmed and the value kept as is, so "A = x=1" gives the name
    // "A" and the value " x=1". A line without '=' gives a name with an empty value.
    std::vector<TParamLine> lines;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : normalized.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            lines.push_back({line.trimmed(), QString()});
        else
            lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return lines;
}

QString TypeOf(const TMDFieldItem& param) { return param.type.trimmed().toUpper(); }

// For example, ("1.5", 4) gives "1.5000". Negative decimals count as 0, and a text that is no
// number is returned unchanged.
QString WithDecimals(const QString& value, int decimals) {
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return ok ? QString::number(number, 'f', std::max(0, decimals)) : value;
}

// The locale's time of day, without a time zone.
QString LocaleTime(const QTime& time) {
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::LongFormat);
    // In Qt time formats, 't' is the time zone. It is removed, and trimming drops the blank it
    // leaves, so "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

}  // namespace

void TTransDetailsParamSet::Init() {
    // The fields come from the metadata table named by TranName, not from a transaction's
    // parameters.
    DeclareTableFields(TranName(), ExtraFieldDefs());
    AppendFirstRecord();
}

void TTransDetailsParamSet::SetRow(const QDateTime& sent, const QString& action, const QString& parameters, int status,
                                   const QString& reply) {
    // Without a current record nothing is written. Fields the set lacks are skipped by the lambda.
    if (!CurrentRecord()) return;
    auto set = [this](const char* name, const QVariant& value) {
        if (TMemField* f = FindField(QString::fromLatin1(name))) f->SetAsVariant(value);
    };
    set("SENT", sent);
    set("ACTION", action);
    // The lines as they are: SetAsVariant would trim the text.
    if (TMemField* f = FindField(QStringLiteral("PARAMETERS"))) {
        if (f->DataType() == mftText || f->DataType() == mftString)
            f->SetAsString(parameters);
        else
            f->SetAsVariant(parameters);
    }
    set("STATUS", status);
    set("REPLY", reply);
}

std::unique_ptr<TBaseParamSet> TTransDetailsParamSet::DetailsParamSet() const {
    const QString action = Text(QStringLiteral("ACTION")).toUpper();
    // Returns null when there is no factory, no action, or no set for the action.
    if (!MakeParamSet || action.isEmpty()) return nullptr;
    std::unique_ptr<TBaseParamSet> set = MakeParamSet(action);
    if (!set) return nullptr;
    // Init runs only for a set whose fields are not yet declared, which also appends its record.
    if (!set->Fields()->Declared()) set->Init();
    const bool status = ValueText(QStringLiteral("STATUS")).toLongLong() != 0;
    // A nonzero logged status gives MessageKind 1; zero or no status gives 0.
    set->MessageKind = status ? 1 : 0;
    if (!set->CurrentRecord()) return set;

    const TMDTransactionItem* transaction = MetaData ? MetaData->FindTransaction(action) : nullptr;
    const QDateTime sent = FindField(QStringLiteral("SENT")) && !IsEmptyValue(QStringLiteral("SENT"))
                               ? AsDateTime(QStringLiteral("SENT"))
                               : QDateTime();
    // Trimming removes the joining blank when the time or the caption is missing.
    const QString head = ((sent.isValid() ? LocaleTime(sent.time()) : QString()) + QLatin1Char(' ') +
                          (transaction ? transaction->caption : QString()))
                             .trimmed();
    if (set->FindField(QStringLiteral("TEXT")))
        set->SetAsString(QStringLiteral("TEXT"), head + QStringLiteral("\r\n") + ValueText(QStringLiteral("REPLY")));
    // Without the transaction's metadata, only TEXT is filled.
    if (!transaction) return set;

    for (const TParamLine& line : ParamLines(ValueText(QStringLiteral("PARAMETERS")))) {
        // Blank values are skipped, so those fields keep their initial values.
        if (line.value.trimmed().isEmpty()) continue;
        const TMDFieldItem* param = transaction->params.Find(line.name);
        if (!param) continue;
        TMemField* field = set->FindField(WrittenName(param->name));
        if (!field) continue;
        const QString type = TypeOf(*param);
        if (type == QLatin1String("CHAR")) {
            // value.at(0) always exists here, because the trimmed value was not empty.
            if (param->size <= 1)
                field->SetAsVariant(QString(line.value.at(0)));
            else
                field->SetAsVariant(IsSecretTransaction(action) ? SecretMask() : line.value);
        } else if (type == QLatin1String("TEXT")) {
            field->SetAsVariant(line.value);
        } else if (type == QLatin1String("INTEGER")) {
            field->SetAsVariant(line.value.trimmed().toLongLong());
        } else if (type == QLatin1String("FIXED") || type == QLatin1String("PRICE") || type == QLatin1String("FLOAT")) {
            field->SetAsVariant(line.value.trimmed().toDouble());  // 0 when not a number
        } else if (type == QLatin1String("DATE") || type == QLatin1String("TIME")) {
            field->SetAsVariant(TTransactionParams::ReadDateTime(line.value));
        } else {
            field->SetAsVariant(line.value);
        }
    }
    return set;
}

// Each line adds one blank and its shown value, so the result starts with a blank whenever there
// is a line, and it is empty when there are none. MetaData is used unchecked below only when param
// was found, which already requires MetaData.
QString TTransDetailsParamSet::DetailsText() const {
    const QString action = Text(QStringLiteral("ACTION")).toUpper();
    // A secret transaction shows two masks instead of any values.
    if (IsSecretTransaction(action)) return SecretMask() + QLatin1Char(' ') + SecretMask();
    const TMDTransactionItem* transaction = MetaData ? MetaData->FindTransaction(action) : nullptr;
    QString text;
    for (const TParamLine& line : ParamLines(ValueText(QStringLiteral("PARAMETERS")))) {
        const TMDFieldItem* param = transaction ? transaction->params.Find(line.name) : nullptr;
        QString shown = line.value;
        if (param) {
            const QString type = TypeOf(*param);
            if (!param->enumType.isEmpty()) {
                QString caption = MetaData->GetConstCaption(param->enumType, line.value);
                // The raw value is tried first, then the trimmed value, because lines keep the
                // spaces after '='.
                if (caption.isEmpty()) caption = MetaData->GetConstCaption(param->enumType, line.value.trimmed());
                if (!caption.isEmpty()) shown = caption;
            } else if (type == QLatin1String("PRICE") || param->name == QLatin1String("PRICE")) {
                shown = WithDecimals(line.value, 4);
            } else if (type == QLatin1String("FIXED") || type == QLatin1String("FLOAT")) {
                shown = WithDecimals(line.value, param->decimals);
            }
        }
        text += QLatin1Char(' ') + shown;
    }
    return text;
}
