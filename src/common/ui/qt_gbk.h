#pragma once
// The edge between GBK byte strings and the widgets' QString.
#include <QString>
#include <string>
#include <string_view>

#include "common/gbk.h"

inline QString QStringFromGbk(std::string_view gbk) {
    for (unsigned char c : gbk) {
        if (c >= 0x80) return QString::fromStdString(GbkToUtf8(gbk));
    }
    return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

inline std::string QStringToGbk(const QString& text) {
    return Utf8ToGbk(text.toStdString());
}
