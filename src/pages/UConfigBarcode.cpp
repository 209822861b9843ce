/*
 * Keeps the barcode page's settings and maps them onto the reader's commands "0460", "0461" and
 * "0462". Each start or end option is packed into one byte by StartByte or EndByte, followed by
 * eight character bytes, and TakeAffix unpacks a reply by the same ranges, so a value written and
 * read back lands on the same flags. Prefix and Suffix are not in Fields, so SaveConfig and
 * LoadConfig handle every key by hand. Normalize runs ResolveOptions and CleanAffix, and TestQR
 * runs the same filter on a sample text.
 */
#include "pages/UConfigBarcode.h"

#include "util/CFunctions.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>

TBarcodeConfig::TBarcodeConfig()
{
    InitConfig(true);
}

namespace {

// A bool member seen as a 0/1 flag field; any nonzero value set through it makes the member true.
TFieldSpec BoolField(bool TBarcodeConfig::*member, const QString &key, const QString &caption)
{
    TFieldSpec f = TFieldSpec::Flag(key, caption);
    f.Get = [member](const TConfigModel &m) { return (static_cast<const TBarcodeConfig &>(m).*member) ? 1 : 0; };
    f.Set = [member](TConfigModel &m, int v) { static_cast<TBarcodeConfig &>(m).*member = v != 0; };
    return f;
}

// The identification number starts after a tag the maker's own codes carry.
const char *const ReaderTags[] = {"VOSK:", "ZENTA:"};

} // namespace

QList<TFieldSpec> TBarcodeConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TBarcodeConfig;
    // The numbers and switches; Prefix and Suffix are texts the page keeps by hand.
    return {
        F::Number(&C::BarcodeFlags, QStringLiteral("BarcodeFlags"), QStringLiteral("Enable QR-code scanner"), 0),
        BoolField(&C::EnablePrefix, QStringLiteral("EnablePrefix"), QStringLiteral("Required prefix string")),
        BoolField(&C::EnableSuffix, QStringLiteral("EnableSuffix"), QStringLiteral("Required suffix string")),
        BoolField(&C::EnableOffset, QStringLiteral("EnableOffset"), QStringLiteral("Fixed offset")),
        F::Number(&C::Offset, QStringLiteral("Offset"), QStringLiteral("Offset"), 0, 0, QR_OFFSET_MAX),
        BoolField(&C::EnableDataLen, QStringLiteral("EnableDataLen"), QStringLiteral("Fixed data length")),
        F::Number(&C::DataLen, QStringLiteral("DataLen"), QStringLiteral("Data length"), 0, 0, QR_OFFSET_MAX),
        BoolField(&C::EnablePrefix2, QStringLiteral("EnablePrefix2"), QStringLiteral("Optional prefix string")),
        BoolField(&C::EnableSuffix2, QStringLiteral("EnableSuffix2"), QStringLiteral("Optional suffix string")),
    };
}

void TBarcodeConfig::InitConfig(bool force)
{
    (void)force;
    InitFields();
    // The scanner is on by default only when ReaderCapabilities has bit 0x08; the texts are
    // cleared here because Fields does not hold them.
    BarcodeFlags = (ReaderCapabilities & 0x08) ? QR_ENABLED : 0;
    Prefix.clear();
    Suffix.clear();
}

int TBarcodeConfig::FormatIndex(uint8_t flags)
{
    // Text wins over decimal when both bits are set: 0x50 gives text, 0x20 alone gives decimal,
    // and no format bit gives hex.
    if (flags & QR_TEXT)
        return QR_FORMAT_TEXT;
    if (flags & (QR_DECIMAL | QR_DECIMAL_OLD))
        return QR_FORMAT_DECIMAL;
    return QR_FORMAT_HEX;
}

void TBarcodeConfig::ResolveOptions()
{
    if (EnableOffset)
        EnablePrefix = EnablePrefix2 = false;
    else if (EnablePrefix2)
        EnablePrefix = false;
    if (EnableDataLen)
        EnableSuffix = EnableSuffix2 = false;
    else if (EnableSuffix2)
        EnableSuffix = false;
}

QString TBarcodeConfig::CleanAffix(const QString &text)
{
    // Each character travels as one byte; a code the payload cannot carry is left out.
    QString out;
    for (QChar c : text) {
        // Code 0 and anything above 0xFF are dropped, so "a€b" becomes "ab"; the eight-character
        // limit counts only kept characters.
        if (c.unicode() >= 1 && c.unicode() <= 0xFF)
            out += c;
        if (out.size() == QR_AFFIX_MAX)
            break;
    }
    return out;
}

void TBarcodeConfig::Normalize()
{
    const int format = FormatIndex(BarcodeFlags);
    // Only the enabled, aiming and illumination bits are kept, and the format is rewritten as its
    // one current bit: 0x21 (enabled, old decimal bit) becomes 0x11.
    BarcodeFlags = uint8_t((BarcodeFlags & (QR_ENABLED | QR_AIM | QR_ILLUM)) |
                           (format == QR_FORMAT_TEXT ? QR_TEXT : format == QR_FORMAT_DECIMAL ? QR_DECIMAL : 0));
    ResolveOptions();
    Prefix = CleanAffix(Prefix);
    Suffix = CleanAffix(Suffix);
    // Runs last, bringing Offset and DataLen into their field range of 0 to 127.
    ClampFields();
}

// Every key is written by hand in document order, because the two texts are not fields.
void TBarcodeConfig::SaveConfig(TMemIniFile &F) const
{
    const QString s = ComponentName();
    F.WriteInteger(s, QStringLiteral("BarcodeFlags"), BarcodeFlags);
    F.WriteBool(s, QStringLiteral("EnablePrefix"), EnablePrefix);
    F.WriteString(s, QStringLiteral("Prefix"), Prefix);
    F.WriteBool(s, QStringLiteral("EnableSuffix"), EnableSuffix);
    F.WriteString(s, QStringLiteral("Suffix"), Suffix);
    F.WriteBool(s, QStringLiteral("EnableOffset"), EnableOffset);
    F.WriteInteger(s, QStringLiteral("Offset"), Offset);
    F.WriteBool(s, QStringLiteral("EnableDataLen"), EnableDataLen);
    F.WriteInteger(s, QStringLiteral("DataLen"), DataLen);
    F.WriteBool(s, QStringLiteral("EnablePrefix2"), EnablePrefix2);
    F.WriteBool(s, QStringLiteral("EnableSuffix2"), EnableSuffix2);
}

void TBarcodeConfig::LoadConfig(const TMemIniFile &F)
{
    const QString s = ComponentName();
    // A missing flags key keeps the current flags.
    BarcodeFlags = ReadByte(F, s, QStringLiteral("BarcodeFlags"), BarcodeFlags);
    // A missing prefix is an empty one; a missing suffix keeps the current one. An option
    // without its string is no option.
    Prefix = F.ReadString(s, QStringLiteral("Prefix"), QString());
    EnablePrefix = ReadFlag(F, s, QStringLiteral("EnablePrefix"), false);
    EnablePrefix2 = ReadFlag(F, s, QStringLiteral("EnablePrefix2"), false);
    if (Prefix.isEmpty())
        EnablePrefix = EnablePrefix2 = false;
    Suffix = F.ReadString(s, QStringLiteral("Suffix"), Suffix);
    EnableSuffix = ReadFlag(F, s, QStringLiteral("EnableSuffix"), false);
    EnableSuffix2 = ReadFlag(F, s, QStringLiteral("EnableSuffix2"), false);
    if (Suffix.isEmpty())
        EnableSuffix = EnableSuffix2 = false;
    Offset = ReadByte(F, s, QStringLiteral("Offset"), Offset);
    // Without an EnableOffset key the offset is on when it is at least 1 and no required prefix
    // was read: Offset=5 with EnablePrefix=0 gives a fixed offset. This is why the prefix flags
    // are read first.
    EnableOffset = ReadFlag(F, s, QStringLiteral("EnableOffset"), Offset >= 1 && !EnablePrefix);
    DataLen = ReadByte(F, s, QStringLiteral("DataLen"), DataLen);
    // The data length gets the same default from DataLen and the required suffix flag read above.
    EnableDataLen = ReadFlag(F, s, QStringLiteral("EnableDataLen"), DataLen >= 1 && !EnableSuffix);
}

QString TBarcodeConfig::GetReportUse() const
{
    return QString::asprintf("QR:%d;FMT:%d", (BarcodeFlags & QR_ENABLED) ? 1 : 0, FormatIndex(BarcodeFlags));
}

void TBarcodeConfig::SwitchState(int state)
{
    if (state == 128)
        BarcodeFlags = 0; // beam, illuminator and format too
    else if (state == 129)
        BarcodeFlags |= QR_ENABLED;
}

bool TBarcodeConfig::ReaderHasScanner()
{
    return IsDxModel(ReaderType) || IsZentaModel(ReaderType);
}

uint8_t TBarcodeConfig::StartByte() const
{
    // A fixed offset is 0x80 over the offset (capped at 127), an optional prefix 0x20 over its
    // length, a required one the bare length: offset 10 gives 0x8A, optional "ID:" gives 0x23. An
    // enabled but empty prefix gives 0, which reads back as no option.
    if (EnableOffset)
        return uint8_t(std::min<int>(Offset, QR_OFFSET_MAX) | 0x80);
    const int length = int(CleanAffix(Prefix).size());
    if (EnablePrefix2)
        return uint8_t(length | 0x20);
    return EnablePrefix ? uint8_t(length) : 0;
}

uint8_t TBarcodeConfig::EndByte() const
{
    // The end byte uses the same encoding: 0x80 over a fixed length, 0x20 over an optional
    // suffix's length, the bare length for a required one.
    if (EnableDataLen)
        return uint8_t(std::min<int>(DataLen, QR_OFFSET_MAX) | 0x80);
    const int length = int(CleanAffix(Suffix).size());
    if (EnableSuffix2)
        return uint8_t(length | 0x20);
    return EnableSuffix ? uint8_t(length) : 0;
}

namespace {

QString AffixCommand(const char *code, uint8_t first, const QString &affix)
{
    // Always eight character bytes follow, padded with zeros: code "0461", byte 0x23 and "ID:"
    // give "046123", then "49443A" and ten zeros.
    QString text = QString::asprintf("%s%02X", code, first);
    const QString chars = TBarcodeConfig::CleanAffix(affix);
    for (int i = 0; i < QR_AFFIX_MAX; ++i)
        text += QString::asprintf("%02X", i < chars.size() ? chars[i].unicode() : 0);
    return text;
}

// c = the first byte of a "0461"/"0462" reply, the string in the bytes after it.
void TakeAffix(const uint8_t *buf, QString &text, bool &required, bool &optional, bool &fixed, uint8_t &number)
{
    const int c = buf[0];
    text.clear();
    // Zero bytes are skipped, not taken as the end, so padding anywhere leaves no gap in the text.
    for (int i = 1; i <= QR_AFFIX_MAX; ++i)
        if (buf[i])
            text += QChar(buf[i]);
    // Inverse of StartByte and EndByte: 1 to 8 required, 33 to 40 optional, 128 and up fixed with
    // the low seven bits as the number. Any other byte, 0 included, sets no option, yet the text
    // is still kept.
    required = c >= 1 && c <= 8;
    optional = c >= 33 && c <= 40;
    fixed = c >= 128;
    number = uint8_t(fixed ? (c & 0x7F) : 0);
}

} // namespace

void TBarcodeConfig::PrepareTransmit(QStringList &commands) const
{
    if (!ReaderHasScanner())
        return;
    commands.append(QString::asprintf("0460%02X", BarcodeFlags));
    commands.append(AffixCommand("0461", StartByte(), Prefix));
    commands.append(AffixCommand("0462", EndByte(), Suffix));
}

void TBarcodeConfig::PrepareReceive(QStringList &commands) const
{
    if (!ReaderHasScanner())
        return;
    commands << QStringLiteral("0460") << QStringLiteral("0461") << QStringLiteral("0462");
}

void TBarcodeConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    switch (cmd & 0xFFF) {
    case 0x460:
        if (buflen >= 1)
            BarcodeFlags = buf[0];
        break;
    case 0x461:
        // An affix reply is taken only when it holds the start or end byte and all eight
        // characters.
        if (buflen >= 1 + QR_AFFIX_MAX)
            TakeAffix(buf, Prefix, EnablePrefix, EnablePrefix2, EnableOffset, Offset);
        break;
    case 0x462:
        if (buflen >= 1 + QR_AFFIX_MAX)
            TakeAffix(buf, Suffix, EnableSuffix, EnableSuffix2, EnableDataLen, DataLen);
        break;
    default:
        break;
    }
}

QString TBarcodeConfig::TestQR(const QString &sample) const
{
    QString s = sample;
    bool ok = true;
    // The start: a prefix (everything up to and including its first occurrence goes), or a
    // fixed offset.
    if ((EnablePrefix || EnablePrefix2) && !Prefix.isEmpty()) {
        // A missing required prefix fails the sample; a missing optional one leaves the text
        // whole.
        ok = EnablePrefix2;
        // The prefix is searched only in a longer text, so a sample that is just the prefix fails;
        // its first occurrence decides.
        const qsizetype at = Prefix.size() < s.size() ? s.indexOf(Prefix) : -1;
        if (at >= 0) {
            s = s.mid(at + Prefix.size());
            ok = true;
        }
    }
    if (ok && EnableOffset) {
        // At least one character must remain after the offset.
        ok = Offset < s.size();
        if (ok)
            s = s.mid(Offset);
    }
    // The end: a suffix (it and everything after it go), or a fixed length.
    if (ok && (EnableSuffix || EnableSuffix2) && !Suffix.isEmpty()) {
        ok = EnableSuffix2;
        const qsizetype at = Suffix.size() < s.size() ? s.indexOf(Suffix) : -1;
        if (at >= 0) {
            // With prefix "ID:" and suffix "#", "xxID:0A1B#zz" has become "0A1B#zz" and is cut
            // here to "0A1B".
            s = s.left(at);
            ok = true;
        }
    }
    if (ok && EnableDataLen) {
        // The text must hold at least DataLen characters, and only that many are kept.
        ok = s.size() >= DataLen;
        if (ok)
            s = s.left(DataLen);
    }
    if (ok) {
        // Tags are stripped in list order, each only when text follows it, so "VOSK:ZENTA:12" ends
        // as "12".
        for (const char *tag : ReaderTags) {
            const QString t = QLatin1String(tag);
            if (s.size() > t.size() && s.startsWith(t, Qt::CaseInsensitive))
                s = s.mid(t.size());
        }
    }
    if (FormatIndex(BarcodeFlags) == QR_FORMAT_TEXT) {
        s = s.left(64);
    } else {
        // The other formats keep the leading hex digits, at most 128: "12AB-34" gives "12AB", and
        // a sample that starts with a non-hex character gives nothing.
        const auto end = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return !IsHexChar(c); });
        s = s.left(std::min<qsizetype>(end - s.cbegin(), QR_SAMPLE_MAX));
    }
    // An empty result counts as not read, even when every filter step passed.
    ok = ok && !s.isEmpty();
    return ok ? s : QStringLiteral("QR-code not read");
}
