/*
 * Holds the Wiegand output settings: five flags, the data bit length and offset, and three
 * optional 16-bit values (facility code, prefix and suffix), each with its own bit length. Fields
 * gives the document view, WireFields packs the flags into one byte, and Commands lays both out as
 * command 0x502, used only when the reader type is not OSDP. Normalize clears values that cannot
 * show, and Preview draws the resulting bit layout with its total length.
 */
#include "pages/UConfigWiegand.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <algorithm>

TWiegandConfig::TWiegandConfig()
{
    InitConfig(true);
}

namespace {

// A 16-bit value of the page: a file may hold a larger number, which is held to 65535 (the
// command has 16 bits for it) rather than refused or wrapped around.
TFieldSpec Value16(uint16_t TWiegandConfig::*member, const QString &key, const QString &caption)
{
    TFieldSpec f = TFieldSpec::Number(member, key, caption, 0);
    // Max is raised to INT32_MAX so that the spec's range does not stop a large number; Set then
    // holds it, turning 70000 into 65535 and -5 into 0.
    f.Max = INT32_MAX;
    f.High = WIEG_VALUE_MAX;
    f.Set = [member](TConfigModel &m, int v) {
        static_cast<TWiegandConfig &>(m).*member = uint16_t(std::clamp(v, 0, WIEG_VALUE_MAX));
    };
    return f;
}

} // namespace

QList<TFieldSpec> TWiegandConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TWiegandConfig;
    // Document order; the bit lengths of the three extra fields end at 16 on their controls.
    return {
        F::Bool(&C::Enabled, QStringLiteral("Enabled"), QStringLiteral("Wiegand"), false),
        F::Bool(&C::AddParity, QStringLiteral("AddParity"), QStringLiteral("Add leading and trailing parity bits (P)"),
                false),
        F::Bool(&C::AddSource, QStringLiteral("AddSource"), QStringLiteral("Add ID source 8 bits (B)"), false),
        F::Bool(&C::ConvertBcdToBin, QStringLiteral("ConvertBcdToBin"), QStringLiteral("Convert BCD to binary"), false),
        F::Bool(&C::DataAlignLeft, QStringLiteral("DataAlignLeft"), QStringLiteral("Left aligned"), false),
        F::Number(&C::DataBitLength, QStringLiteral("DataBitLength"), QStringLiteral("Length in bits"), 0),
        F::Number(&C::DataBitOffset, QStringLiteral("DataBitOffset"), QStringLiteral("Offset in bits"), 0),
        F::Number(&C::FacilityCodeBitLength, QStringLiteral("FacilityCodeBitLength"),
                  QStringLiteral("Facility-code length in bits"), 0, 0, WIEG_FIELD_BITS_MAX),
        Value16(&C::FacilityCode, QStringLiteral("FacilityCode"), QStringLiteral("Facility-code")),
        F::Number(&C::PrefixBitLength, QStringLiteral("PrefixBitLength"), QStringLiteral("Prefix length in bits"), 0, 0,
                  WIEG_FIELD_BITS_MAX),
        Value16(&C::Prefix, QStringLiteral("Prefix"), QStringLiteral("Prefix")),
        F::Number(&C::SuffixBitLength, QStringLiteral("SuffixBitLength"), QStringLiteral("Suffix length in bits"), 0, 0,
                  WIEG_FIELD_BITS_MAX),
        Value16(&C::Suffix, QStringLiteral("Suffix"), QStringLiteral("Suffix")),
    };
}

QList<TFieldSpec> TWiegandConfig::WireFields() const
{
    TFieldSpec flags = TFieldSpec::Byte(QStringLiteral("Flags"), QStringLiteral("Flags"));
    flags.Get = [](const TConfigModel &m) {
        const auto &c = static_cast<const TWiegandConfig &>(m);
        // Each bool maps to one bit and Set reads them back the same way, so a byte that is read
        // and written again keeps these five bits and drops any others.
        return (c.Enabled ? WIEG_ENABLED : 0) | (c.AddParity ? WIEG_PARITY : 0) | (c.DataAlignLeft ? WIEG_ALIGN_LEFT : 0) |
               (c.AddSource ? WIEG_SOURCE : 0) | (c.ConvertBcdToBin ? WIEG_BCD_TO_BIN : 0);
    };
    flags.Set = [](TConfigModel &m, int v) {
        auto &c = static_cast<TWiegandConfig &>(m);
        c.Enabled = v & WIEG_ENABLED;
        c.AddParity = v & WIEG_PARITY;
        c.DataAlignLeft = v & WIEG_ALIGN_LEFT;
        c.AddSource = v & WIEG_SOURCE;
        c.ConvertBcdToBin = v & WIEG_BCD_TO_BIN;
    };
    // Only the flag byte is a wire field, and the other keys in Commands come from Fields.
    return {flags};
}

QList<TCommandSpec> TWiegandConfig::Commands() const
{
    // An OSDP reader has no Wiegand output.
    const auto notOsdp = [] { return !IsOsdpModel(ReaderType); };
    // The length is a 16-bit field whose high byte the page never uses: written as 00,
    // and a reply's high byte is not taken.
    return {
        {0x502, notOsdp, {{QStringLiteral("Flags")},
                          {QString(), QByteArray(1, '\0')},
                          {QStringLiteral("DataBitLength")},
                          {QStringLiteral("DataBitOffset")},
                          {QStringLiteral("PrefixBitLength")},
                          {QStringLiteral("Prefix")},
                          {QStringLiteral("SuffixBitLength")},
                          {QStringLiteral("Suffix")},
                          {QStringLiteral("FacilityCodeBitLength")},
                          {QStringLiteral("FacilityCode")}}},
    };
}

void TWiegandConfig::Normalize()
{
    // "Complete" is how a length of 0 shows: no offset, no alignment.
    if (DataBitLength == 0) {
        DataBitOffset = 0;
        DataAlignLeft = false;
    }
    // Clamping comes before the zero-length checks so that they see the lengths as they are held.
    ClampFields();
    // A field whose length is 0 shows with its check box clear, which sends no value.
    if (PrefixBitLength == 0)
        Prefix = 0;
    if (FacilityCodeBitLength == 0)
        FacilityCode = 0;
    if (SuffixBitLength == 0)
        Suffix = 0;
}

int TWiegandConfig::BcdToBinBits(int bits)
{
    // Each full 12 bits lose 2, and a remainder of 8 to 11 loses 1 more: 24 gives 20, 32 gives 27,
    // and 8 gives 7.
    int out = bits - 2 * (bits / 12);
    if (bits % 12 >= 8)
        --out;
    return out;
}

QString TWiegandConfig::Preview(const TLayout &l, QString *total)
{
    QString text;
    int t = 0;
    // A complete ID draws a fixed placeholder and adds no data bits to the total.
    if (l.Complete) {
        text = QStringLiteral("NNNNNNNN...NNNNNNNN");
    } else {
        // A negative length draws nothing.
        const int bits = std::max(0, l.Bcd ? BcdToBinBits(l.Length) : l.Length);
        text = QString(bits, QLatin1Char('N'));
        t = bits;
    }
    if (l.FacilityCode) {
        // Groups are added outward: the facility code next to the data, then the source, then the
        // prefix; the suffix is appended, and parity wraps everything.
        text = QString(l.FacilityCodeLength, QLatin1Char('F')) + QLatin1Char(' ') + text;
        t += l.FacilityCodeLength;
    }
    if (l.Source) {
        text = QStringLiteral("BBBBBBBB ") + text;
        t += 8;
    }
    if (l.Prefix) {
        text = QString(l.PrefixLength, QLatin1Char('A')) + QLatin1Char(' ') + text;
        t += l.PrefixLength;
    }
    if (l.Suffix) {
        text += QLatin1Char(' ') + QString(l.SuffixLength, QLatin1Char('Z'));
        t += l.SuffixLength;
    }
    if (l.Parity) {
        text = QStringLiteral("P ") + text + QStringLiteral(" P");
        t += 2;
    }
    // Length 26 with an 8-bit facility code and parity gives "P FFFFFFFF N…N P" and t = 26 + 8 + 2
    // = 36, so "Wiegand 36-bit"; with Complete the same page reads "Wiegand X+10-bit".
    if (total)
        *total = l.Complete ? QStringLiteral("Wiegand X+%1-bit (X=length of ID-number)").arg(t)
                            : QStringLiteral("Wiegand %1-bit").arg(t);
    return text;
}
