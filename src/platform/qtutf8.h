#pragma once

#include <QString>
#include <string>
#include <string_view>

// Between Qt's strings and the core's UTF-8 bytes.

namespace larnowe {

inline std::string toUtf8(const QString& text) {
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace larnowe
