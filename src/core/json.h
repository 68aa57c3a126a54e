#pragma once

// The one JSON library: member order is kept in everything the program writes.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

using TJson = nlohmann::ordered_json;

inline std::string ToStd(const QString& s) { return s.toStdString(); }
inline QString FromStd(const std::string& s) { return QString::fromStdString(s); }
// A string member, or the default when it is missing or not a string.
QString JsonString(const TJson& object, const char* name, const QString& defaultValue = QString());
// A Boolean member, or the default when it is missing or not a Boolean.
bool JsonBool(const TJson& object, const char* name, bool defaultValue = false);
// What a damaged JSON text still holds: the values read before the first error, the objects and
// arrays open there closed (a number cut off by the end of the text is left out); null when
// nothing could be read.
TJson SalvageJson(const QByteArray& text);
