/*
 * Holds the serial output message settings in a TSerialSettings and maps them two ways. Fields
 * gives the document and control view, with prefix and suffix in bracketed notation. WireFields
 * gives the byte view that Commands lays out as the single command 0x501. Whenever the values
 * change (through defaults, a loaded document, an accepted reply, Normalize or assignment),
 * Publish copies them into the program-wide SerialSettings(), but only for a page with publishing
 * on. A reply's affix lengths are kept in FPrefixLenRx and FSuffixLenRx so that the character
 * fields after them can be cut to those lengths.
 */
#include "pages/UConfigSerial.h"

#include "util/UAscii.h"
#include "util/UTools.h"
#include "util/UWin1252.h"

#include <algorithm>

TSerialConfig::TSerialConfig(bool publish) : FPublish(publish)
{
    // Building a page publishes nothing: a frame built the first time its category is shown
    // must not reset what a read has put into the program-wide settings.
    InitFields();
}

// FPublish is set false rather than copied, so a clone handed to the controls can never overwrite
// the program-wide settings.
TSerialConfig::TSerialConfig(const TSerialConfig &other)
    : TConfigModel(other), FSettings(other.FSettings), FPublish(false), FPrefixLenRx(other.FPrefixLenRx),
      FSuffixLenRx(other.FSuffixLenRx)
{
}

TSerialConfig &TSerialConfig::operator=(const TSerialConfig &other)
{
    if (this != &other) {
        TConfigModel::operator=(other);
        FSettings = other.FSettings;
        FPrefixLenRx = other.FPrefixLenRx;
        FSuffixLenRx = other.FSuffixLenRx;
        // Publishes only if this page itself publishes, because FPublish is not taken from other.
        Publish();
    }
    return *this;
}

void TSerialConfig::Publish() const
{
    if (FPublish)
        SerialSettings() = FSettings;
}

void TSerialConfig::InitConfig(bool force)
{
    TConfigModel::InitConfig(force);
    // The base first sets every field to its default, and only then do the defaults go out.
    Publish();
}

void TSerialConfig::LoadConfig(const TMemIniFile &F)
{
    TConfigModel::LoadConfig(F);
    Publish();
}

// Publishes only when ReceiveDeclared returns true; other replies change nothing that is shared.
void TSerialConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (ReceiveDeclared(cmd, buf, buflen))
        Publish();
}

namespace {

// Both casts assume the model is a TSerialConfig; these file-local helpers are used only by this
// class's field lists.
TSerialSettings &S(TConfigModel &m) { return static_cast<TSerialConfig &>(m).Settings(); }
const TSerialSettings &S(const TConfigModel &m) { return static_cast<const TSerialConfig &>(m).Settings(); }

TFieldSpec Flag(bool TSerialSettings::*member, const QString &key, const QString &caption, bool def)
{
    TFieldSpec f = TFieldSpec::Flag(key, caption);
    f.Default = def ? 1 : 0;
    // Any nonzero value sets the flag, and reads give 1 or 0.
    f.Get = [member](const TConfigModel &m) { return S(m).*member ? 1 : 0; };
    f.Set = [member](TConfigModel &m, int v) { S(m).*member = v != 0; };
    return f;
}

TFieldSpec Byte(uint8_t TSerialSettings::*member, const QString &key, const QString &caption)
{
    TFieldSpec f = TFieldSpec::Byte(key, caption);
    f.Get = [member](const TConfigModel &m) { return int(S(m).*member); };
    // Only the low byte is kept, so 300 becomes 44.
    f.Set = [member](TConfigModel &m, int v) { S(m).*member = uint8_t(v); };
    return f;
}

TFieldSpec Affix(QString TSerialSettings::*member, const QString &key, const QString &caption, const QString &def)
{
    // Reads show the stored text in notation, and writes decode it and cut it to ten characters
    // through FromNotation.
    return TFieldSpec::MakeText(
        key, caption, SERIAL_AFFIX_MAX, def, [member](const TConfigModel &m) { return TSerialConfig::ToNotation(S(m).*member); },
        [member](TConfigModel &m, const QString &text) { S(m).*member = TSerialConfig::FromNotation(text); });
}

} // namespace

QString TSerialConfig::ToNotation(const QString &text)
{
    return CtrlToNames(text);
}

QString TSerialConfig::FromNotation(const QString &text)
{
    // A longer text can only come from a hand-edited file; the command has room for ten.
    return NamesToCtrl(text).left(SERIAL_AFFIX_MAX);
}

uint8_t TSerialConfig::CharByte(QChar c)
{
    // A character that Windows-1252 holds goes out as its byte there; otherwise a code of 0x0141
    // would go out as 0x41.
    if (IsWin1252Char(c.unicode()))
        return uint8_t(ToWin1252(QStringView(&c, 1)).at(0));
    return uint8_t(c.unicode() & 0xFF);
}

QByteArray TSerialConfig::AffixBytes(const QString &text)
{
    // Always ten bytes, zero-filled: "AB" gives 41 42 followed by eight zero bytes, and characters
    // past the tenth are dropped.
    QByteArray bytes(SERIAL_AFFIX_MAX, '\0');
    for (int i = 0; i < std::min<int>(int(text.size()), SERIAL_AFFIX_MAX); ++i)
        bytes[i] = char(CharByte(text[i]));
    return bytes;
}

// Commands also names DataBitLength and DataBitOffset, which only this list defines.
QList<TFieldSpec> TSerialConfig::Fields() const
{
    using T = TSerialSettings;
    // Document order.
    return {
        Flag(&T::ConvertToDecimal, QStringLiteral("ConvertToDecimal"), QStringLiteral("Convert to decimal"), false),
        Flag(&T::AddSource, QStringLiteral("AddSource"), QStringLiteral("Add ID source (B)"), true),
        Flag(&T::AddType, QStringLiteral("AddType"), QStringLiteral("Add ID type (C)"), true),
        Flag(&T::DataAlignLeft, QStringLiteral("DataAlignLeft"), QStringLiteral("Left aligned"), false),
        Byte(&T::DataBitLength, QStringLiteral("DataBitLength"), QStringLiteral("Length in bits")),
        Byte(&T::DataBitOffset, QStringLiteral("DataBitOffset"), QStringLiteral("Offset in bits")),
        Affix(&T::Prefix, QStringLiteral("Prefix"), QStringLiteral("Prefix"), QStringLiteral("4005")),
        Affix(&T::Suffix, QStringLiteral("Suffix"), QStringLiteral("Suffix"), QString()),
    };
}

QList<TFieldSpec> TSerialConfig::WireFields() const
{
    TFieldSpec flags = TFieldSpec::Byte(QStringLiteral("Flags"), QStringLiteral("Flags"));
    flags.Get = [](const TConfigModel &m) {
        const TSerialSettings &s = S(m);
        // SERIAL_FORMAT_VALID is always set, so decimal plus source gives 0x01|0x02|0x04 = 0x07.
        return SERIAL_FORMAT_VALID | (s.ConvertToDecimal ? SERIAL_DECIMAL : 0) | (s.AddSource ? SERIAL_ADD_SOURCE : 0) |
               (s.AddType ? SERIAL_ADD_TYPE : 0) | (s.DataAlignLeft ? SERIAL_ALIGN_LEFT : 0);
    };
    flags.Set = [](TConfigModel &m, int v) {
        TSerialSettings &s = S(m);
        // The valid bit is ignored on the way in: 0x0C sets AddSource and AddType and clears the
        // other two.
        s.ConvertToDecimal = v & SERIAL_DECIMAL;
        s.AddSource = v & SERIAL_ADD_SOURCE;
        s.AddType = v & SERIAL_ADD_TYPE;
        s.DataAlignLeft = v & SERIAL_ALIGN_LEFT;
    };

    // A length byte and its ten characters: the length never claims more than the command
    // carries, and a reply's length above ten is taken as ten.
    auto length = [](const QString &key, QString TSerialSettings::*member, int TSerialConfig::*rx) {
        TFieldSpec f = TFieldSpec::Byte(key, key);
        f.Get = [member](const TConfigModel &m) { return std::min<int>(int((S(m).*member).size()), SERIAL_AFFIX_MAX); };
        // The reply's length goes to the rx member, not to the text, and 14 is taken as 10.
        f.Set = [rx](TConfigModel &m, int v) { static_cast<TSerialConfig &>(m).*rx = std::min(v, SERIAL_AFFIX_MAX); };
        return f;
    };
    auto chars = [](const QString &key, QString TSerialSettings::*member, int TSerialConfig::*rx) {
        TFieldSpec f = TFieldSpec::HexBytes(key, key, SERIAL_AFFIX_MAX);
        f.GetBytes = [member](const TConfigModel &m) { return AffixBytes(S(m).*member); };
        // The characters are cut to the length taken just before them, so a length of 3 keeps the
        // first 3 of the 10 bytes; this depends on each length field coming before its characters
        // in the command.
        f.SetBytes = [member, rx](TConfigModel &m, const QByteArray &bytes) {
            auto &c = static_cast<TSerialConfig &>(m);
            c.Settings().*member = FromWin1252(bytes.left(c.*rx));
        };
        return f;
    };
    return {
        flags,
        length(QStringLiteral("PrefixLength"), &TSerialSettings::Prefix, &TSerialConfig::FPrefixLenRx),
        chars(QStringLiteral("PrefixChars"), &TSerialSettings::Prefix, &TSerialConfig::FPrefixLenRx),
        length(QStringLiteral("SuffixLength"), &TSerialSettings::Suffix, &TSerialConfig::FSuffixLenRx),
        chars(QStringLiteral("SuffixChars"), &TSerialSettings::Suffix, &TSerialConfig::FSuffixLenRx),
    };
}

QList<TCommandSpec> TSerialConfig::Commands() const
{
    // A single command, 0x501, carries the whole message layout, with each length placed directly
    // before its characters.
    return {
        {0x501, {}, {{QStringLiteral("Flags")},
                     {QStringLiteral("DataBitLength")},
                     {QStringLiteral("DataBitOffset")},
                     {QStringLiteral("PrefixLength"), {}, 1},
                     {QStringLiteral("PrefixChars"), {}, 1},
                     {QStringLiteral("SuffixLength"), {}, 2},
                     {QStringLiteral("SuffixChars"), {}, 2}}},
    };
}

void TSerialConfig::Normalize()
{
    TSerialSettings &s = Settings();
    // "Complete" is how a length of 0 shows, and it takes neither offset nor alignment.
    if (s.DataBitLength == 0) {
        s.DataBitOffset = 0;
        s.DataAlignLeft = false;
    }
    // The edits show the notation; reading it back turns a bracketed name typed as plain
    // text into its character, as the controls would.
    s.Prefix = FromNotation(ToNotation(s.Prefix));
    s.Suffix = FromNotation(ToNotation(s.Suffix));
    // Publishing last hands the corrected values, not the raw edits, to the program-wide settings.
    Publish();
}

QString TSerialConfig::Preview(uint8_t readerModel, const TLayout &l)
{
    QString text;
    // Each group is added after the text so far is trimmed, so groups are split by single spaces
    // and the text never starts with a space.
    auto add = [&text](const QString &group) {
        text = text.trimmed();
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += group;
    };
    // Among models 1..10, odd ones get the serial form with prefix, suffix and CR/LF, and even
    // ones get the OSDP_RAW form without them; any other model gives an empty preview.
    const bool odd = readerModel >= 1 && readerModel <= 10 && readerModel % 2 == 1;
    const bool osdp = readerModel >= 2 && readerModel <= 10 && readerModel % 2 == 0;
    if (!odd && !osdp)
        return QString();
    // In decimal, 32 bits give 8 + 1 + 1 = 10 digits; in hex, 26 bits give (26+3)/4 = 7.
    const int digits = l.Decimal ? (l.Length / 4) + (l.Length / 4) / 5 + 1 : (l.Length + 3) / 4;
    const QString complete = QStringLiteral("NNNNNN....NNNNNN");
    if (odd) {
        if (!l.Prefix.isEmpty())
            add(l.Prefix);
    } else {
        // The next add trims its trailing space and puts back a single one.
        text = QStringLiteral("OSDP_RAW: ");
    }
    if (l.AddSource)
        add(QStringLiteral("BB"));
    if (l.AddType)
        add(QStringLiteral("CC"));
    if (l.Mode == 0)
        add(complete);
    else
        add(QString(odd ? digits : (digits + 1) / 2 * 2, QLatin1Char('N')));
    if (odd) {
        if (!l.Suffix.isEmpty())
            add(l.Suffix);
        add(QStringLiteral("CR/LF"));
    }
    return text;
}
