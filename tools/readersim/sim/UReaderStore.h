#pragma once
// The configuration store of the simulated reader: one payload per page command (and per
// index for the indexed LEGIC records), with the factory defaults that the tool's pages use
// as their own defaults, so that a fresh reader reads back like a fresh document.
//
// The store is table-driven: a command code, its default payload, the payload lengths a write
// may have, how much of it a read returns (keys never come back), and a few flags. Adding a
// command is one table line.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace readersim {

// What the factory defaults depend on.
struct TStoreFactory {
    uint8_t Type = 9;            // the device name default depends on it
    uint8_t Capabilities = 0x3F; // the QR scanner default depends on it
    bool BleOk = true;           // BLE is on by default only with a working module
    int Address = 0;             // OSDP address
};

class TReaderStore
{
public:
    using Factory = TStoreFactory;

    // Status of a store command: 0 ok, 5 unknown code or payload not accepted.
    enum { STATUS_OK = 0, STATUS_REJECTED = 5 };

    explicit TReaderStore(const Factory &factory = Factory());

    // Back to the factory defaults (also removes the password).
    void ResetToDefaults();

    // True for every code this store answers (page commands, 010C, 0200, 02BA, 02BB).
    bool Handles(uint16_t code) const;

    // One command with its payload bytes (text commands: the characters). A read is a command
    // without payload (or with just the index for indexed records); anything else is a write.
    // Returns the status; `reply` receives the reply data (for status 0).
    int Command(uint16_t code, const QByteArray &payload, QByteArray &reply);

    // The stored payload of a code (for indexed codes, of one index), empty if none.
    QByteArray Value(uint16_t code, int index = -1) const;

    QString Password() const { return QString::fromLatin1(Value(0x200)); }
    void SetPassword(const QString &password);
    int BaudCode() const;
    int Address() const;

    // The whole store as write commands in the tool's notation, one per line ("0421...").
    QStringList ToCommands() const;
    // Applies such lines (empty lines and lines starting with '#' are skipped). Lines that are
    // not accepted are reported in `errors` ("line N: ...") and skipped; the rest is taken.
    void FromCommands(const QStringList &lines, QStringList &errors);

    // The characters of these commands' payloads travel as text, not as hex pairs.
    static bool IsTextCommand(uint16_t code);
    // The data of these replies travels as text.
    static bool IsTextReply(uint16_t code);

    // One line of the command table (defined in the .cpp).
    struct Item;

private:
    static const Item *FindItem(uint16_t code);
    QByteArray CustomerCodeSummary() const;

    Factory FFactory;
    QMap<int, QByteArray> FValues; // key: code << 8 | index (index 0 for plain codes)
};

} // namespace readersim
