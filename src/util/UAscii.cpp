#include "util/UAscii.h"

#include <array>

namespace {
const std::array<const char *, 32> CtrlNames = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs", "ht", "lf",
    "vt", "ff", "cr", "so", "si", "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em", "sub", "esc", "fs", "gs", "rs", "us",
};
} // namespace

QString CtrlName(int code)
{
    if (code < 0 || code >= int(CtrlNames.size()))
        return QString();
    return QString::fromLatin1(CtrlNames[code]);
}

QString CtrlToNames(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            out += QLatin1Char('<') + CtrlName(c.unicode()).toUpper() + QLatin1Char('>');
        else
            out += c;
    }
    return out;
}

QString NamesToCtrl(const QString &text)
{
    // Code by code, as the user's texts were always decoded: a name produced by an earlier
    // replacement is not looked at again by that code.
    QString out = text;
    if (!out.contains(QLatin1Char('<')))
        return out;
    for (int code = 0; code < int(CtrlNames.size()); ++code)
        out.replace(QLatin1Char('<') + CtrlName(code) + QLatin1Char('>'), QString(QChar(char16_t(code))),
                    Qt::CaseInsensitive);
    return out;
}
