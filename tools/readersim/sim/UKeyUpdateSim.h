#pragma once
// The reader's side of a key update: it collects the data lines of "02A0nn..." in order and,
// on "02A0FF", unwraps them (RFC 3394, AES-128) with its wrap key and keeps the master keys.
// The unwrap is written here from the reader's side on OpenSSL's AES, sharing nothing with
// the tool's wrap: a mistake in one would not be mirrored by the other.
#include <QByteArray>
#include <QMap>

namespace readersim {

class TKeyUpdateSim
{
public:
    // Status of a key update command: 0 ok, 5 refused (a line out of order or too long, or a
    // file that fails the integrity check at "02A0FF").
    enum { STATUS_OK = 0, STATUS_REJECTED = 5 };

    // Empty `wrapKey`: the wrap key of the tool's master key generator.
    explicit TKeyUpdateSim(const QByteArray &wrapKey = QByteArray());
    ~TKeyUpdateSim();
    TKeyUpdateSim(const TKeyUpdateSim &) = delete;
    TKeyUpdateSim &operator=(const TKeyUpdateSim &) = delete;

    // The generator's wrap key: MD5 of its passphrase.
    static QByteArray GeneratorWrapKey();

    // One "02A0" command; `payload` is the line number byte and the line's data bytes.
    int Command(const QByteArray &payload);

    // The master keys of the last file accepted, by channel tag (0x1A BLE, 0x2A NFC, 0x3A QR,
    // 0x5A TRAXID); empty before the first.
    QMap<int, QByteArray> Keys() const { return FKeys; }
    // Files accepted so far.
    int Accepted() const { return FAccepted; }
    // Data lines waiting for "02A0FF".
    int PendingLines() const { return FLines; }

private:
    void discard();
    bool unwrap(QByteArray &data) const;

    QByteArray FWrapKey;
    QByteArray FData;
    int FLines = 0;
    QMap<int, QByteArray> FKeys;
    int FAccepted = 0;
};

} // namespace readersim
