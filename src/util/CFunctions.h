#pragma once
// Small text routines: a scanf-style reader (ScanFormat), IsHexChar and the temporary folder.
//
// ScanFormat(input, format, targets) reads fields of `input` as `format` says and stores them
// through `targets`, returning the number of values stored:
//   int major = 0, minor = 0;
//   int n = ScanFormat(u"1.68"_s, u"%d.%d"_s, {&major, &minor});   // n == 2
//
// Conversions: "%" [*] [width] [bracket set] kind, the first three in any order.
//   c        any character (no leading whitespace skipped), width default 1
//   h d i    "-" and digits: 16-, 32-, 64-bit integer
//   u        digits: 32-bit unsigned
//   e f g    "+-." digits "Ee": floating point
//   m        "-" and digits: currency, the value times 10000 as a 64-bit integer
//   p        "$-" digits "Xx": 32-bit integer (decimal or $/0x hexadecimal)
//   x        "$" hex digits "Xx": 32-bit integer read as hexadecimal ("0x1F", "$1F", "1F")
//   s        every character except whitespace, or the bracket set
//   [set]s, [set] (set ends the conversion), [set]c   the set's characters, as s or as c
// Sets: "[abc]", "[a-z]", "[^...]" (complement within 0..255), "]" first is a member, "\" escapes,
// "-" last is a member. A bad set or bad format ends the scan quietly with the count so far.
// Whitespace is exactly backspace, LF, CR and blank (not tab). A blank in the format skips any
// amount of input whitespace; another character skips input whitespace and must match the next
// input character; "%%" is matched as the two characters "%%". The scan stops at the end of the
// format, at a literal that does not match, or at a field that does not convert (an empty
// number, an out-of-range value). Once the input is used up nothing more is stored.
//
// Targets are typed references. The conversion decides the value; the value is then converted
// to the target's own type, so a mismatched target is never written beyond its size:
//   integer targets (any width, signed or not) take integers cut to their width (currency as the
//   value times 10000), floating point truncated toward zero and clamped to 64 bits, and text as
//   a decimal number (0 if it is none);
//   floating point targets take the number (currency as the plain value, text parsed or 0);
//   QString and QByteArray (Latin-1) targets take the field as read.
// A c conversion stores the characters it read (at most width, fewer at the end of the input).
// When a value is to be stored and no target is left, TScanError with the text
// "Insufficent pointers for format specifiers!" is thrown to the caller.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

struct TScanError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TScanTarget {
    enum TKind { tkSigned, tkUnsigned, tkFloat, tkDouble, tkLongDouble, tkString, tkBytes };

    template <std::integral T>
        requires(!std::is_same_v<T, bool>)
    TScanTarget(T *p) : Kind(std::is_signed_v<T> ? tkSigned : tkUnsigned), Size(int(sizeof(T))), Ptr(p) {}
    TScanTarget(float *p) : Kind(tkFloat), Size(int(sizeof(float))), Ptr(p) {}
    TScanTarget(double *p) : Kind(tkDouble), Size(int(sizeof(double))), Ptr(p) {}
    TScanTarget(long double *p) : Kind(tkLongDouble), Size(int(sizeof(long double))), Ptr(p) {}
    TScanTarget(QString *p) : Kind(tkString), Size(int(sizeof(QString))), Ptr(p) {}
    TScanTarget(QByteArray *p) : Kind(tkBytes), Size(int(sizeof(QByteArray))), Ptr(p) {}

    TKind Kind;
    int Size;   // bytes of the referenced variable
    void *Ptr;  // a null pointer takes nothing, but still uses up its place in the list
};

int ScanFormat(const QString &input, const QString &format, const std::vector<TScanTarget> &targets);

// 0-9, A-F, a-f.
bool IsHexChar(QChar c);

// The user's temporary folder, with a trailing separator.
QString GetTempFolder();
