#pragma once

#include <QString>

#include <exception>
#include <typeinfo>

// The program's plain exception: a translated, user-readable message.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The message of any exception, as the log and the message service show it.
QString ExceptionMessage(const std::exception& e);

// Readable (demangled, unqualified) name of a class, for error texts and the log.
QString ClassNameOf(const std::type_info& type);
