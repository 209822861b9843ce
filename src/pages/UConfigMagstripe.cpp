#include "pages/UConfigMagstripe.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <algorithm>

TMagstripeConfig::TMagstripeConfig()
{
    InitConfig(true);
}

namespace {

bool IsHexChar(QChar c) { return HexDigit(c) >= 0; }

// Hex digits, upper case, cut to the room the command has for them (a longer text comes
// only from a hand-edited file).
TFieldSpec Digits(QString TMagstripeConfig::*member, const QString &key, const QString &caption, int max)
{
    return TFieldSpec::MakeText(
        key, caption, max, QString(), [member](const TConfigModel &m) { return static_cast<const TMagstripeConfig &>(m).*member; },
        [member, max](TConfigModel &m, const QString &text) {
            QString digits;
            for (QChar c : text)
                if (IsHexChar(c))
                    digits += c.toUpper();
            static_cast<TMagstripeConfig &>(m).*member = digits.left(max);
        },
        IsHexChar);
}

} // namespace

QList<TFieldSpec> TMagstripeConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TMagstripeConfig;
    // Document order.
    return {
        F::Bool(&C::Enabled, QStringLiteral("Enabled"), QStringLiteral("Magstripe"), false),
        F::Bool(&C::AddSentinel, QStringLiteral("AddSentinel"), QStringLiteral("Add start, stop-sentinel and LRC"), true),
        F::Bool(&C::ConvertBCD, QStringLiteral("ConvertBCD"), QStringLiteral("Convert to decimal"), true),
        F::Bool(&C::DataAlignLeft, QStringLiteral("DataAlignLeft"), QStringLiteral("Left aligned"), false),
        F::Number(&C::AmbleClocks, QStringLiteral("AmbleClocks"), QStringLiteral("Add preamble and postamble clocks"), 0),
        F::Number(&C::DataBitLength, QStringLiteral("DataBitLength"), QStringLiteral("Length in digits"), 0),
        F::Number(&C::DataBitOffset, QStringLiteral("DataBitOffset"), QStringLiteral("Offset in digits"), 0),
        Digits(&C::Prefix, QStringLiteral("Prefix"), QStringLiteral("Prefix"), MAGS_PREFIX_DIGITS),
        Digits(&C::Suffix, QStringLiteral("Suffix"), QStringLiteral("Suffix"), MAGS_SUFFIX_DIGITS),
    };
}

QList<TFieldSpec> TMagstripeConfig::WireFields() const
{
    using C = TMagstripeConfig;
    TFieldSpec flags = TFieldSpec::Byte(QStringLiteral("Flags"), QStringLiteral("Flags"));
    flags.Get = [](const TConfigModel &m) {
        const auto &c = static_cast<const C &>(m);
        return (c.Enabled ? MAGS_ENABLED : 0) | (c.AddSentinel ? MAGS_SENTINEL : 0) | (c.ConvertBCD ? MAGS_BCD : 0) |
               (c.DataAlignLeft ? MAGS_ALIGN_LEFT : 0);
    };
    flags.Set = [](TConfigModel &m, int v) {
        auto &c = static_cast<C &>(m);
        c.Enabled = v & MAGS_ENABLED;
        c.AddSentinel = v & MAGS_SENTINEL;
        c.ConvertBCD = v & MAGS_BCD;
        c.DataAlignLeft = v & MAGS_ALIGN_LEFT;
    };
    // A digit count and its digits, padded on the right with "0" to the room of the command;
    // a reply's digits are cut to its count.
    auto count = [](const QString &key, QString C::*member, int C::*rx, int max) {
        TFieldSpec f = TFieldSpec::Byte(key, key);
        f.Get = [member, max](const TConfigModel &m) { return std::min<int>(int((static_cast<const C &>(m).*member).size()), max); };
        f.Set = [rx](TConfigModel &m, int v) { static_cast<C &>(m).*rx = v; };
        return f;
    };
    auto digits = [](const QString &key, QString C::*member, int C::*rx, int max) {
        TFieldSpec f = TFieldSpec::HexBytes(key, key, max / 2);
        f.GetBytes = [member, max](const TConfigModel &m) {
            const QString text = (static_cast<const C &>(m).*member).left(max).leftJustified(max, QLatin1Char('0'));
            return HexToBytes(text);
        };
        f.SetBytes = [member, rx, max](TConfigModel &m, const QByteArray &bytes) {
            auto &c = static_cast<C &>(m);
            c.*member = BytesToHex(bytes).left(std::min(c.*rx, max));
        };
        return f;
    };
    return {
        flags,
        count(QStringLiteral("PrefixCount"), &C::Prefix, &C::FPrefixCountRx, MAGS_PREFIX_DIGITS),
        digits(QStringLiteral("PrefixDigits"), &C::Prefix, &C::FPrefixCountRx, MAGS_PREFIX_DIGITS),
        count(QStringLiteral("SuffixCount"), &C::Suffix, &C::FSuffixCountRx, MAGS_SUFFIX_DIGITS),
        digits(QStringLiteral("SuffixDigits"), &C::Suffix, &C::FSuffixCountRx, MAGS_SUFFIX_DIGITS),
    };
}

QList<TCommandSpec> TMagstripeConfig::Commands() const
{
    // An OSDP reader has no magstripe output.
    const auto notOsdp = [] { return !IsOsdpModel(ReaderType); };
    return {
        {0x503, notOsdp, {{QStringLiteral("Flags")},
                          {QStringLiteral("AmbleClocks")},
                          {QStringLiteral("DataBitLength")},
                          {QStringLiteral("DataBitOffset")},
                          {QStringLiteral("PrefixCount"), {}, 1},
                          {QStringLiteral("PrefixDigits"), {}, 1},
                          {QStringLiteral("SuffixCount"), {}, 2},
                          {QStringLiteral("SuffixDigits"), {}, 2}}},
    };
}

void TMagstripeConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (!ReceiveDeclared(cmd, buf, buflen) || (cmd & 0xFFF) != 0x503)
        return;
    // The declared layout takes a count and its digits only together. A shorter reply still
    // carries the digits it has: the prefix is its characters 13 to 28 (bytes 6 to 13) and
    // the suffix its characters 31 to 34 (bytes 15 and 16), as far as present, each cut to
    // its count (byte 5, byte 14).
    auto partial = [&](int countAt, int digitsAt, int digits, QString &field) {
        const int end = digitsAt + digits / 2;
        if (buflen <= countAt || buflen >= end)
            return; // no count, or the whole group (taken above)
        const QString present = BytesToHex(buf + digitsAt, std::max(0, buflen - digitsAt));
        field = present.left(std::min<int>(buf[countAt], digits));
    };
    partial(5, 6, MAGS_PREFIX_DIGITS, Prefix);
    partial(14, 15, MAGS_SUFFIX_DIGITS, Suffix);
}

void TMagstripeConfig::Normalize()
{
    // The controls show lengths in whole digits within their edits' ranges; "Complete" is how
    // a length of 0 shows, with neither offset nor alignment.
    if (DataBitLength == 0) {
        DataBitOffset = 0;
        DataAlignLeft = false;
    } else {
        DataBitLength = uint16_t(std::min(DataBitLength / 4, MAGS_LENGTH_DIGITS_MAX) * 4);
        DataBitOffset = uint8_t(std::min(DataBitOffset / 4, MAGS_OFFSET_DIGITS_MAX) * 4);
    }
    AmbleClocks = AmbleClocks ? MAGS_AMBLE_CLOCKS : 0;
}
