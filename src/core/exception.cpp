/*
 * Turns exceptions and type_info into readable text. Exception keeps a UTF-8 copy of its message
 * so that what() returns a pointer valid for the exception's lifetime.
 */
#include "core/exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

QString ExceptionMessage(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

QString ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString text = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    // Keeps the text after the last "::", so "ns::TDebugger" gives "TDebugger". A failed demangle
    // falls back to the raw name.
    const int colon = text.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? text.mid(colon + 2) : text;
}
