#pragma once
// 8-bit text in Windows-1252, the same on every platform, so that files written on Windows and
// on Linux are byte for byte the same.
//
// Bytes 00-7F and A0-FF are the Unicode characters of the same number; 80-9F follow the
// Windows-1252 table, and its five unassigned bytes 81, 8D, 8F, 90, 9D map to U+0081, U+008D,
// U+008F, U+0090, U+009D (as Windows itself converts them), so every byte survives a round trip.
// Characters that Windows-1252 cannot hold are written as "?" (one "?" per character, also for
// characters outside the Basic Multilingual Plane and for stray surrogates).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

QString FromWin1252(QByteArrayView bytes);
QByteArray ToWin1252(QStringView text);

// True when `ch` has a Windows-1252 byte (U+0000 included).
bool IsWin1252Char(char32_t ch);

// A list of lines as a text file: every line followed by CR LF (the last one too), in
// Windows-1252. No lines give an empty text.
QByteArray JoinLinesWin1252(const QStringList &lines);

// A text file as a list of lines: split at CR LF, CR or LF; a line break at the very end
// does not start another line ("a\r\n" is one line, "a\r\n\r\n" is "a" and an empty line).
QStringList SplitLinesWin1252(QByteArrayView bytes);
