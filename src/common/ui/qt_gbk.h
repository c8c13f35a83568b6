#pragma once
// The edge between GBK byte strings and the widgets' QString.
#include <QString>
#include <string>
#include <string_view>

#include "common/gbk.h"

// A text of the program (a UTF-8 literal of the sources) for a widget.
inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline QString QStringFromGbk(std::string_view gbk) {
    for (unsigned char c : gbk) {
        if (c >= 0x80) return QString::fromStdString(GbkToUtf8(gbk));
    }
    return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

inline std::string QStringToGbk(const QString& text) {
    return Utf8ToGbk(text.toStdString());
}
