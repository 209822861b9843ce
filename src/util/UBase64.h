#pragma once
// Base64 with the standard alphabet (RFC 4648, section 4) over 8-bit text.
//
// The encoder breaks its output into lines of exactly 40 characters, each followed by CR LF;
// the last line is shorter, and when the whole text is a multiple of 40 characters long it
// ends with CR LF. Empty input gives empty output.
//
// The decoder is tolerant: only the 64 alphabet characters and "=" count, every other byte
// (line breaks, blanks, a header line, any other byte) is skipped wherever it stands. It
// decodes four significant characters at a time:
//   - a group gives three bytes;
//   - "=" as third character: one byte (from the first two characters);
//   - "=" as fourth character only: two bytes;
//   - "=" as first or second character: the group gives nothing (it carries no whole byte);
//   - a trailing group of one to three characters (input not a multiple of four significant
//     characters) is dropped: only whole groups are decoded.
// Neither direction reports malformed text; the result may hold zero bytes.
#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// Encodes everything readable from `input` and writes the text to `output`. Returns false
// only when a device is not open in the needed direction or `output` refuses a write.
bool Base64EncodeStream(QIODevice &input, QIODevice &output);

// Decodes the text readable from `input` and writes the bytes to `output`. Same result rule.
bool Base64DecodeStream(QIODevice &input, QIODevice &output);

// The in-memory forms; they run the stream operations over memory buffers.
QByteArray Base64EncodeBytes(const void *data, qsizetype count);
QByteArray Base64EncodeBytes(QByteArrayView data);
QByteArray Base64DecodeText(QByteArrayView text);
