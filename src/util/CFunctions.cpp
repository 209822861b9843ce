/*
 * A scanf-style reader. ScanFormat walks the format one token at a time (NextToken,
 * ParseConversion, ParseSet) and matches space and literal tokens against the input. For each
 * conversion it cuts a field by width and by the characters it accepts (a bracket set or KindSet),
 * converts the field (ConvertField) and writes the result into the next target by the target's
 * kind and size (Store). It returns the number of values stored; a bad format, a mismatch or a
 * field that does not convert ends the scan quietly with that count. A stored conversion with no
 * target left throws TScanError.
 */
#include "util/CFunctions.h"
#include "util/UTools.h"

#include <QDir>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Only these four code units count as space, in the format and in the input alike; a tab is a
// literal.
bool IsScanSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == 8 || u == 10 || u == 13 || u == 32;
}

bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Membership of 8-bit characters only: Contains answers false for any code above 255, even after
// Invert, so "[^a]" never takes a character beyond 255.
class TCharSet {
public:
    // bitset::set throws std::out_of_range for a position above 255, so callers check the range
    // first, as ParseSet does.
    void Add(char16_t c) { FBits.set(c); }
    void AddLatin1(const char *chars)
    {
        for (; *chars; ++chars)
            FBits.set(uint8_t(*chars));
    }
    void AddRange(char16_t lo, char16_t hi)
    {
        for (char16_t c = lo; c <= hi; ++c)
            FBits.set(c);
    }
    void Invert() { FBits.flip(); }
    bool Contains(QChar c) const { return c.unicode() < 256 && FBits.test(c.unicode()); }

private:
    std::bitset<256> FBits;
};

// Kind is one of the letters of IsKind, and Set counts only when HasSet is true.
struct TConversion {
    char Kind = 0;
    int Width = -1;  // -1: no width given
    bool Suppress = false;
    bool HasSet = false;
    TCharSet Set;
};

enum class TTokenType { Space, Literal, Conversion };

struct TToken {
    TTokenType Type = TTokenType::Literal;
    QString Literal;
    TConversion Conv;
};

// Reads one member of a set at pos, with "\" escaping the next character.
bool SetMember(const QString &f, qsizetype &pos, char16_t &member)
{
    if (f[pos] == QLatin1Char('\\')) {
        if (pos + 1 >= f.size())
            return false;  // the set ends inside an escape
        member = f[pos + 1].unicode();
        pos += 2;
    } else {
        member = f[pos].unicode();
        pos += 1;
    }
    return true;
}

// pos stands on "["; on success it stands after the closing "]". False: bad set.
bool ParseSet(const QString &f, qsizetype &pos, TCharSet &set)
{
    // A "]" directly after "[" or "[^" is a member, not the end: "[]a]" takes "]" and "a".
    ++pos;
    bool invert = false;
    if (pos < f.size() && f[pos] == QLatin1Char('^')) {
        invert = true;
        ++pos;
    }
    bool first = true;
    for (;;) {
        if (pos >= f.size())
            return false;  // no closing "]"
        if (f[pos] == QLatin1Char(']') && !first) {
            ++pos;
            break;
        }
        first = false;
        char16_t lo = 0;
        if (!SetMember(f, pos, lo))
            return false;
        // A "-" makes a range unless it is the last member (followed by the closing "]").
        if (pos + 1 < f.size() && f[pos] == QLatin1Char('-') && f[pos + 1] != QLatin1Char(']')) {
            ++pos;
            char16_t hi = 0;
            if (!SetMember(f, pos, hi))
                return false;
            // Refuses reversed ranges such as "[z-a]" and ends past 255. "[a-c]" adds a through c,
            // while in "[a-]" the "-" is followed by "]", so "a" and then "-" are added as single
            // members.
            if (hi < lo || hi > 255)
                return false;
            set.AddRange(lo, hi);
        } else if (pos + 1 >= f.size() && pos < f.size() && f[pos] == QLatin1Char('-')) {
            return false;  // the set ends inside a range
        } else {
            if (lo > 255)
                return false;  // members are 8-bit characters
            set.Add(lo);
        }
    }
    // Inverting only after every member is read lets "[^0-9]" take every 8-bit character except
    // the digits.
    if (invert)
        set.Invert();
    return true;
}

bool IsKind(QChar c)
{
    // "h" is a kind of its own (a 16-bit integer), not a size prefix.
    static const QString kinds = QStringLiteral("chdiuefgmpxs");
    return kinds.contains(c);
}

// pos stands on "%". False: bad format or bad set (the scan then ends quietly).
bool ParseConversion(const QString &f, qsizetype &pos, TToken &tok)
{
    // "%%" yields a two-character literal "%%", which the input must then contain as it stands.
    ++pos;
    if (pos < f.size() && f[pos] == QLatin1Char('%')) {
        ++pos;
        tok.Type = TTokenType::Literal;
        tok.Literal = QStringLiteral("%%");
        return true;
    }
    tok.Type = TTokenType::Conversion;
    TConversion &conv = tok.Conv;
    // "*" and one width may come in any order before the kind, so "%*5d" and "%5*d" both parse. A
    // second width or a second set is refused.
    for (;;) {
        if (pos >= f.size())
            return false;  // the format ends inside a conversion
        const QChar c = f[pos];
        if (c == QLatin1Char('*')) {
            conv.Suppress = true;
            ++pos;
        } else if (IsDigit(c)) {
            if (conv.Width >= 0)
                return false;
            // The value is checked against the int maximum after each digit, so the 64-bit sum
            // cannot overflow.
            qint64 width = 0;
            while (pos < f.size() && IsDigit(f[pos])) {
                width = width * 10 + (f[pos].unicode() - '0');
                if (width > std::numeric_limits<int>::max())
                    return false;  // not a usable number
                ++pos;
            }
            if (width == 0)
                return false;  // a field of no characters can never be read
            conv.Width = int(width);
        } else if (c == QLatin1Char('[')) {
            if (conv.HasSet)
                return false;
            if (!ParseSet(f, pos, conv.Set))
                return false;
            conv.HasSet = true;
            // A set followed by "s" or "c" takes that kind, and one followed by "*" or a digit
            // goes on reading flags. Otherwise the set alone is the conversion: in "%[0-9]x" the
            // "x" stays for the next token as a literal.
            if (pos < f.size() && (f[pos] == QLatin1Char('s') || f[pos] == QLatin1Char('c'))) {
                conv.Kind = char(f[pos].unicode());
                ++pos;
                return true;
            }
            if (pos < f.size() && (f[pos] == QLatin1Char('*') || IsDigit(f[pos])))
                continue;
            conv.Kind = 's';  // the set ends the conversion
            return true;
        } else if (IsKind(c)) {
            conv.Kind = char(c.unicode());
            ++pos;
            // A set only says which characters a text field takes.
            return !conv.HasSet || conv.Kind == 's' || conv.Kind == 'c';
        } else {
            return false;  // unknown conversion character
        }
    }
}

// Callers call this only with pos inside the format. A run of space characters becomes one Space
// token; every character other than "%" is a one-character literal.
bool NextToken(const QString &f, qsizetype &pos, TToken &tok)
{
    tok = TToken();
    const QChar c = f[pos];
    if (IsScanSpace(c)) {
        tok.Type = TTokenType::Space;
        while (pos < f.size() && IsScanSpace(f[pos]))
            ++pos;
        return true;
    }
    if (c == QLatin1Char('%'))
        return ParseConversion(f, pos, tok);
    tok.Type = TTokenType::Literal;
    tok.Literal = QString(c);
    ++pos;
    return true;
}

// The characters a field of each kind may take. They only decide where the field ends; sign
// position and form are checked later by ConvertField. "%d" on "12-3" takes "12-3" whole, which
// then fails to convert. "h", "d", "i" and "m" share the integer set, which has no hex letters.
const TCharSet &KindSet(char kind)
{
    static const auto make = [](const char *chars, bool hexLetters) {
        TCharSet s;
        s.AddRange('0', '9');
        s.AddLatin1(chars);
        if (hexLetters) {
            s.AddRange('A', 'F');
            s.AddRange('a', 'f');
        }
        return s;
    };
    static const TCharSet integer = make("-", false);
    static const TCharSet unsignedSet = make("", false);
    static const TCharSet floating = make("+-.Ee", false);
    static const TCharSet pointer = make("$-Xx", false);
    static const TCharSet hex = make("$Xx", true);
    switch (kind) {
    case 'u': return unsignedSet;
    case 'e': case 'f': case 'g': return floating;
    case 'p': return pointer;
    case 'x': return hex;
    default: return integer;
    }
}

// The value a conversion produced, before it meets its target.
struct TScanValue {
    // Int holds integers, and holds currency as the value times 10000. Float holds floating
    // values. Field always keeps the raw text.
    enum { Integer, Currency, Floating, Text } Type = Text;
    int64_t Int = 0;
    long double Float = 0;
    QString Field;
};

// The whole field must be consumed. from_chars takes a leading "-" but no "+", and refuses values
// outside int64. An empty field fails.
bool ParseInt64(const QString &field, int64_t &value)
{
    const QByteArray a = field.toLatin1();
    if (a.isEmpty())
        return false;
    const char *end = a.constData() + a.size();
    const auto r = std::from_chars(a.constData(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseFloat(const QString &field, long double &value)
{
    // from_chars takes no "+" sign; one leading "+" is allowed, a second sign is not.
    QByteArray a = field.toLatin1();
    if (a.startsWith('+')) {
        a.remove(0, 1);
        if (a.startsWith('+') || a.startsWith('-'))
            return false;
    }
    if (a.isEmpty())
        return false;
    const char *end = a.constData() + a.size();
    const auto r = std::from_chars(a.constData(), end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Step 5 of a conversion: does the field convert, and to what.
bool ConvertField(char kind, const QString &field, TScanValue &v)
{
    // Ranges: "h" 16-bit signed, "d" 32-bit signed, "i" any int64, "u" 0 to UINT32_MAX. "m" scales
    // by 10000 after a bound check ("12" gives 120000), so values beyond INT64_MAX / 10000 are
    // refused.
    v.Field = field;
    switch (kind) {
    case 'c':
    case 's':
        v.Type = TScanValue::Text;
        return true;
    case 'h':
    case 'd':
    case 'i': {
        int64_t n = 0;
        if (!ParseInt64(field, n))
            return false;
        if (kind == 'h' && (n < INT16_MIN || n > INT16_MAX))
            return false;
        if (kind == 'd' && (n < INT32_MIN || n > INT32_MAX))
            return false;
        v.Type = TScanValue::Integer;
        v.Int = n;
        return true;
    }
    case 'u': {
        int64_t n = 0;
        if (!ParseInt64(field, n) || n < 0 || n > int64_t(UINT32_MAX))
            return false;
        v.Type = TScanValue::Integer;
        v.Int = n;
        return true;
    }
    case 'm': {
        int64_t n = 0;
        if (!ParseInt64(field, n) || n > INT64_MAX / 10000 || n < INT64_MIN / 10000)
            return false;
        v.Type = TScanValue::Currency;
        v.Int = n * 10000;
        return true;
    }
    case 'e':
    case 'f':
    case 'g':
        v.Type = TScanValue::Floating;
        return ParseFloat(field, v.Float);
    case 'p': {
        int n = 0;
        if (!TryStrToInt(field, n))
            return false;
        v.Type = TScanValue::Integer;
        v.Int = n;
        return true;
    }
    case 'x': {
        // A "0x" prefix is replaced by "$", and a field without "$" gets one: "0x1F" and "1F" both
        // become "$1F".
        QString text = field;
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            text.remove(0, 2);
        if (!text.startsWith(QLatin1Char('$')))
            text.prepend(QLatin1Char('$'));
        int n = 0;
        if (!TryStrToInt(text, n))
            return false;
        v.Type = TScanValue::Integer;
        v.Int = n;
        return true;
    }
    }
    return false;
}

// Currency is returned still scaled, so "%m" read from "12" into an integer target stores 120000.
// A text field gives its trimmed number, or 0 when it is none.
int64_t ToInteger(const TScanValue &v)
{
    switch (v.Type) {
    case TScanValue::Integer:
    case TScanValue::Currency:
        return v.Int;
    case TScanValue::Floating: {
        // Clamped, as a cast of an out-of-range floating value is undefined.
        const long double t = std::trunc(v.Float);
        if (t >= 9223372036854775807.0L)
            return INT64_MAX;
        if (t <= -9223372036854775808.0L)
            return INT64_MIN;
        return int64_t(t);
    }
    case TScanValue::Text: {
        bool ok = false;
        const qlonglong n = v.Field.trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    }
    return 0;
}

// Currency is divided back: 120000 gives 12.0. A text field gives its trimmed number, or 0 when it
// is none.
long double ToFloat(const TScanValue &v)
{
    switch (v.Type) {
    case TScanValue::Integer: return (long double)v.Int;
    case TScanValue::Currency: return (long double)v.Int / 10000.0L;
    case TScanValue::Floating: return v.Float;
    case TScanValue::Text: {
        bool ok = false;
        const double d = v.Field.trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    }
    return 0;
}

// A null Ptr skips the write, but ScanFormat still counts the value. Integer targets of a size
// other than 1, 2, 4 or 8 are left untouched; -1 into a 2-byte target leaves all 16 bits set.
void Store(const TScanTarget &t, const TScanValue &v)
{
    if (!t.Ptr)
        return;
    switch (t.Kind) {
    case TScanTarget::tkSigned:
    case TScanTarget::tkUnsigned: {
        // Cut to the target's width (two's complement); memcpy, so any integer type of that
        // width is written without aliasing trouble.
        const uint64_t bits = uint64_t(ToInteger(v));
        switch (t.Size) {
        case 1: { const uint8_t x = uint8_t(bits); std::memcpy(t.Ptr, &x, 1); break; }
        case 2: { const uint16_t x = uint16_t(bits); std::memcpy(t.Ptr, &x, 2); break; }
        case 4: { const uint32_t x = uint32_t(bits); std::memcpy(t.Ptr, &x, 4); break; }
        case 8: { std::memcpy(t.Ptr, &bits, 8); break; }
        default: break;
        }
        break;
    }
    case TScanTarget::tkFloat: *static_cast<float *>(t.Ptr) = float(ToFloat(v)); break;
    case TScanTarget::tkDouble: *static_cast<double *>(t.Ptr) = double(ToFloat(v)); break;
    case TScanTarget::tkLongDouble: *static_cast<long double *>(t.Ptr) = ToFloat(v); break;
    case TScanTarget::tkString: *static_cast<QString *>(t.Ptr) = v.Field; break;
    case TScanTarget::tkBytes: *static_cast<QByteArray *>(t.Ptr) = v.Field.toLatin1(); break;
    }
}

} // namespace

// count doubles as the target index: the n-th conversion that is not suppressed goes to
// targets[n].
int ScanFormat(const QString &input, const QString &format, const std::vector<TScanTarget> &targets)
{
    int count = 0;
    qsizetype fpos = 0;
    qsizetype ipos = 0;
    const qsizetype ilen = input.size();
    auto skipSpace = [&] {
        while (ipos < ilen && IsScanSpace(input[ipos]))
            ++ipos;
    };

    while (fpos < format.size()) {
        TToken tok;
        if (!NextToken(format, fpos, tok))
            return count;  // bad format or bad set

        if (tok.Type == TTokenType::Space) {
            skipSpace();
            continue;  // matches any amount, also none
        }
        if (tok.Type == TTokenType::Literal) {
            // Space in the input is skipped before a literal, so "%d,%d" also reads "1 ,2".
            skipSpace();
            // At the end of the input, literals and conversions are passed over, so a short input
            // returns the count so far instead of failing.
            if (ipos >= ilen)
                continue;  // end of input: nothing more can be stored
            const QString field = input.mid(ipos, tok.Literal.size());
            ipos += field.size();
            if (field != tok.Literal)
                return count;
            continue;
        }

        const TConversion &conv = tok.Conv;
        QString field;
        // "c" skips no space, takes one character by default and honours a set. A field that is
        // empty because the first character is not in the set still converts, and stores an empty
        // text.
        if (conv.Kind == 'c') {
            if (ipos >= ilen)
                continue;
            const int width = conv.Width < 0 ? 1 : conv.Width;
            const qsizetype start = ipos;
            while (ipos < ilen && ipos - start < width && (!conv.HasSet || conv.Set.Contains(input[ipos])))
                ++ipos;
            field = input.mid(start, ipos - start);
        } else {
            // The other kinds skip space first. An empty numeric field fails to convert and ends
            // the scan.
            skipSpace();
            if (ipos >= ilen)
                continue;
            const qsizetype start = ipos;
            auto accepts = [&](QChar ch) {
                if (conv.HasSet)
                    return conv.Set.Contains(ch);
                if (conv.Kind == 's')
                    return !IsScanSpace(ch);
                return KindSet(conv.Kind).Contains(ch);
            };
            while (ipos < ilen && (conv.Width < 0 || ipos - start < conv.Width) && accepts(input[ipos]))
                ++ipos;
            field = input.mid(start, ipos - start);
        }

        TScanValue value;
        if (!ConvertField(conv.Kind, field, value))
            return count;
        // The check comes after the conversion, so a suppressed field that does not convert still
        // ends the scan.
        if (conv.Suppress)
            continue;
        // Values already stored stay written when this throws.
        if (size_t(count) >= targets.size())
            throw TScanError("Insufficent pointers for format specifiers!");
        Store(targets[size_t(count)], value);
        ++count;
    }
    return count;
}

// ASCII digits and A to F in either case only.
bool IsHexChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// cleanPath drops any trailing separator, so exactly one is added before the conversion to native
// separators: "/tmp" becomes "/tmp/".
QString GetTempFolder()
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/'));
}
