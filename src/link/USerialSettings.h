#pragma once
// The serial output format of the reader: how an identification message looks on its data
// output. One record for the whole program: the serial output page edits it, the tag list takes
// messages apart with it, and the link wraps OSDP raw card data in its prefix and suffix.
#include <QString>
#include <cstdint>

struct TSerialSettings {
    bool ConvertToDecimal = false; // the number as decimal digits instead of hex digits
    bool AddSource = true;         // the message carries the identification source (2 hex digits)
    bool AddType = true;           // the message carries the identification type (2 hex digits)
    bool DataAlignLeft = false;    // bit selection at the left end of the number
    uint8_t DataBitLength = 0;     // bits of the number to send; 0 = all of it
    uint8_t DataBitOffset = 0;     // offset in bits of the selection
    QString Prefix = QStringLiteral("4005"); // sent before the message, at most 10 characters
    QString Suffix;                // sent after the number, at most 10 characters

    // Back to the defaults above.
    void Init() { *this = TSerialSettings(); }
};

// The program-wide instance.
TSerialSettings &SerialSettings();
