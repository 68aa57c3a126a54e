#pragma once

// Values as messages, log lines and kept files quote them: a password never, a long text cut.
// Every place that masks a secret parameter or cuts a quoted value asks here.

#include <QString>
#include <QStringView>

// The parameters whose values are passwords.
bool IsSecretParam(QStringView name);
// A transaction whose parameter text carries such values as a whole.
bool IsSecretTransaction(QStringView tranName);
// What stands in a text for a secret value.
QString SecretMask();
// NAME=value lines with the values of secret parameters replaced by the mask.
QString MaskSecretParams(const QString& paramLines);

// How much of an outside value a message or a log line quotes.
constexpr int kQuotedValueLimit = 256;
// The text itself when it is short enough, else its first `limit` characters followed by a note
// of how many more there were.
QString CutLongText(const QString& text, int limit = kQuotedValueLimit);
// A parameter's value as a refusal or an error quotes it: the mask for a secret, a long text cut.
QString QuotedParamValue(QStringView name, const QString& value);
