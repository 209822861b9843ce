/*
 * Keeps one table of the reader's command codes and their names, and looks names up in it.
 * CommandNames builds the table once, on first use, and hands out the same list by reference.
 * CommandName strips a reply code's status digit, then searches that list.
 */
#include "link/UCommandNames.h"

const QList<TCommandName> &CommandNames()
{
    // A function-local static is built on the first call only, and C++11 makes that build
    // thread-safe. The reference returned stays valid until the program ends.
    static const QList<TCommandName> names{
        {0x102, "Identification"},
        {0x103, "Capabilities and modules"},
        {0x104, "Serial number"},
        {0x10C, "Read customer codes"},
        {0x120, "Set date"},
        {0x121, "Set time"},
        {0x190, "Signal LED and buzzer"},
        {0x1C0, "Module pass-through"},
        {0x1F0, "Restart"},
        {0x1FE, "Lock state"},
        {0x1FF, "Unlock"},
        {0x200, "Configuration password"},
        {0x201, "LED and buzzer"},
        {0x20C, "Customer codes"},
        {0x220, "Tag hold time"},
        {0x221, "Option flags"},
        {0x229, "Heater"},
        {0x230, "ID-source table"},
        {0x2A0, "Key update line"},
        {0x2BA, "Baud rate"},
        {0x2BB, "OSDP address"},
        {0x2F1, "Store configuration"},
        {0x2FC, "Factory reset"},
        {0x400, "Bluetooth operating mode"},
        {0x401, "Bluetooth device name"},
        {0x402, "Bluetooth sequence number"},
        {0x403, "Bluetooth flags"},
        {0x404, "Bluetooth range profile"},
        {0x405, "Bluetooth transmit power"},
        {0x406, "Bluetooth transmit correction"},
        {0x407, "Bluetooth advertising interval"},
        {0x40C, "Bluetooth module command"},
        {0x40D, "Bluetooth module check"},
        {0x411, "TRAXID company ID"},
        {0x412, "TRAXID contactless ID"},
        {0x413, "TRAXID zone ID"},
        {0x414, "TRAXID reader result"},
        {0x415, "TRAXID AID"},
        {0x41A, "TRAXID master key"},
        {0x420, "13.56 MHz technologies"},
        {0x421, "MIFARE"},
        {0x422, "DESFire"},
        {0x423, "NFC"},
        {0x425, "ISO15693"},
        {0x426, "iCLASS"},
        {0x427, "EMV"},
        {0x428, "Digital wallet"},
        {0x440, "Low-frequency technologies"},
        {0x460, "Barcode"},
        {0x461, "Barcode prefix"},
        {0x462, "Barcode suffix"},
        {0x480, "LEGIC options"},
        {0x481, "LEGIC search pattern"},
        {0x482, "LEGIC data window"},
        {0x501, "Serial output"},
        {0x502, "Wiegand output"},
        {0x503, "Magstripe output"},
        {0x504, "Antenna modulation cycles"},
    };
    return names;
}

QString CommandName(int code)
{
    // Masking to 12 bits drops the status digit. For example, 0x440D, 0x540D and 0x040D all become
    // 0x40D and find "Bluetooth module check".
    const int c = code & 0xFFF;
    // A linear search over the whole table, where the first matching entry wins.
    for (const TCommandName &n : CommandNames())
        if (n.Code == c)
            return QString::fromLatin1(n.Name);
    // An unknown code gives an empty QString, which callers can test with isEmpty.
    return {};
}
