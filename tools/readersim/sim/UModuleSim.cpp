/*
 * Plays the reader's Bluetooth and LEGIC modules during a module update. takeLine answers the
 * reader's module command lines. Bluetooth data lines collect in FBleData until FBleIdle runs out,
 * and bleRestarted then keeps them as the finished image. In transparent mode, receive cuts raw
 * bytes into length-prefixed frames for legicFrame, and a reset frame keeps the collected blocks
 * as the LEGIC image. The readersim functions map command-line names onto TModuleOptions.
 */
#include "sim/UModuleSim.h"

#include <QCryptographicHash>

TModuleSim::TModuleSim(const TModuleOptions &options, QObject *parent) : QObject(parent), FOptions(options)
{
    FBleIdle.setSingleShot(true);
    connect(&FBleIdle, &QTimer::timeout, this, &TModuleSim::bleRestarted);
}

// Reflected polynomial 0x8408, start 0xFFFF, no final XOR. It is used both to check incoming LEGIC
// frames and to seal the replies, whose high byte is sent first.
uint16_t TModuleSim::Crc(const QByteArray &bytes)
{
    // CRC-16/MCRF4XX, bit by bit from the low end.
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}

static QString Digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
}

// The exact "040D" is tested before the prefix, so a bare "040D" is the passthrough query and
// never a data line. Lines that match nothing return false for the caller to handle.
bool TModuleSim::takeLine(const QString &line)
{
    if (line == QLatin1String("040D")) {
        emit transmit(FOptions.BleNoPassthrough ? QByteArray("DONE\r\n") : QByteArray("440D\r\nDONE\r\n"));
        return true;
    }
    if (line.startsWith(QLatin1String("040D"))) {
        // fromHex skips characters that are not hex digits, so comparing sizes catches odd lengths
        // and stray characters alike. For example, "ABZ1" decodes to one byte against four
        // characters and is answered "540D".
        const QByteArray hex = line.mid(4).toLatin1();
        const QByteArray data = QByteArray::fromHex(hex);
        if (hex.size() % 2 != 0 || data.size() * 2 != hex.size()) {
            emit transmit("540D\r\nDONE\r\n");
            return true;
        }
        if (!FBleBoot) {
            emit transmit("DONE\r\n");
            return true;
        }
        ++FBleLines;
        // FBleErrSent is never reset, so the error plays at most once, even across a new "~,1".
        // The data gathered so far is dropped, so no image comes from the broken upload.
        if (FOptions.BleUpgradeErr > 0 && FBleLines == FOptions.BleUpgradeErr && !FBleErrSent) {
            FBleErrSent = true;
            FBleData.clear();
            FBleIdle.stop();
            ++FBleRestarts;
            emit logLine(QStringLiteral("module: BLE upgrade error at data line %1").arg(FBleLines));
            emit transmit("Upgrade Err\r\n");
            bleErrLeavesBoot();
            return true;
        }
        FBleData += data;
        emit transmit("DONE\r\n");
        // Every data line restarts this timer, so the image is taken only BleIdleMs after the last
        // line.
        FBleIdle.start(FOptions.BleIdleMs);
        return true;
    }
    if (line.startsWith(QLatin1String("040C"))) {
        const QString cmd = line.mid(4);
        QByteArray answer = "ERR";
        if (cmd.startsWith(QLatin1String("SF,")) || cmd.startsWith(QLatin1String("SR,")))
            answer = "AOK";
        else if (cmd == QLatin1String("R,1"))
            answer = "CMD";
        else if (cmd == QLatin1String("~,1")) {
            // "~,1" starts a fresh upload, and the line count that BleUpgradeErr is compared with
            // starts over too.
            answer = "DFU";
            FBleBoot = true;
            FBleData.clear();
            FBleLines = 0;
        }
        emit transmit("DONE\r\n" + answer + "\r\n");
        return true;
    }
    if (line == QLatin1String("01C0E00501")) {
        FTransparent = true;
        FLegicBuf.clear();
        emit transmit("DONE\r\n");
        return true;
    }
    return false;
}

bool TModuleSim::bleErrLeavesBoot()
{
    if (!FOptions.BleErrLeavesBoot)
        return false;
    // The module gives up its boot mode and restarts: the reader acknowledges the data lines
    // that follow, but none of them reaches the module.
    FBleBoot = false;
    emit logLine(QStringLiteral("module: BLE left its boot mode after the error"));
    // It greets once it has restarted, a little later: while the tool pauses before it sends
    // the image again.
    QTimer::singleShot(100, this, [this] { emit transmit("CMD\r\n"); });
    return true;
}

bool TModuleSim::legicSilentBlock()
{
    // Checked after the block is appended. With LegicSilentBlock 3, the third block makes 384
    // bytes, and 384/128 = 3. That block stays in FLegicData but gets no reply.
    if (FOptions.LegicSilentBlock <= 0 || FLegicData.size() / 128 != FOptions.LegicSilentBlock)
        return false;
    emit logLine(QStringLiteral("module: LEGIC block %1 left unanswered").arg(FOptions.LegicSilentBlock));
    return true;
}

void TModuleSim::bleRestarted()
{
    if (!FBleBoot)
        return;
    FBleBoot = false;
    FBleImage = FBleData;
    emit logLine(QStringLiteral("module: BLE image %1 bytes, digest %2").arg(FBleImage.size()).arg(Digest(FBleImage)));
    emit transmit("CMD\r\n");
}

void TModuleSim::receive(const QByteArray &bytes)
{
    // Checked for each byte because a reset frame ends transparent mode partway through a chunk;
    // the rest of that chunk is then dropped, not buffered.
    for (char c : bytes) {
        if (!FTransparent)
            return;
        FLegicBuf.append(c);
        // The first byte counts the bytes after it: an E2 frame with 128 data bytes starts with
        // 0x83 and is 132 bytes long. A first byte of 0 makes a one-byte frame, which legicFrame
        // refuses as too short.
        const int need = uint8_t(FLegicBuf.at(0)) + 1;
        if (FLegicBuf.size() < need)
            continue;
        const QByteArray frame = FLegicBuf;
        FLegicBuf.clear();
        legicFrame(frame);
    }
}

void TModuleSim::legicReply(uint8_t command, uint8_t status)
{
    QByteArray r;
    r.append(char(4));
    r.append(char(command));
    r.append(char(status));
    const uint16_t crc = Crc(r);
    r.append(char(crc >> 8));
    r.append(char(crc & 0xFF));
    emit transmit(r);
}

void TModuleSim::legicFrame(const QByteArray &frame)
{
    const int n = int(frame.size());
    // Too short to hold a command and a CRC. The reply echoes the command byte when there is one,
    // else 0.
    if (n < 4) {
        legicReply(n > 1 ? uint8_t(frame.at(1)) : 0, 0x01);
        return;
    }
    const uint16_t crc = uint16_t((uint8_t(frame.at(n - 2)) << 8) | uint8_t(frame.at(n - 1)));
    const uint8_t command = uint8_t(frame.at(1));
    if (Crc(frame.left(n - 2)) != crc) {
        emit logLine(QStringLiteral("module: LEGIC frame with a bad CRC"));
        legicReply(command, 0x02);
        return;
    }
    const QByteArray data = frame.mid(2, n - 4);
    switch (command) {
    case 0xE1:
        FLegicBoot = !FOptions.LegicRefuseBoot;
        FLegicData.clear();
        legicReply(command, FLegicBoot ? 0x00 : 0x01);
        break;
    case 0xE2:
        // Only a block of exactly 128 bytes in boot mode is taken; anything else gets status 01
        // and leaves FLegicData as it was.
        if (!FLegicBoot || data.size() != 128) {
            legicReply(command, 0x01);
            break;
        }
        FLegicData += data;
        if (legicSilentBlock())
            break;
        // With LegicImageSize 300, the first two blocks get 80, and the third brings 384 ≥ 300 and
        // gets 00. With 0, every block gets 80.
        legicReply(command, FOptions.LegicImageSize > 0 && FLegicData.size() >= FOptions.LegicImageSize ? 0x00 : 0x80);
        break;
    case 0x00:
        legicReply(command, 0x00);
        // The module restarts; the reader leaves its transparent mode with it.
        FTransparent = false;
        // The image is kept only after an accepted boot start, whether or not completion was ever
        // reported.
        if (FLegicBoot) {
            FLegicBoot = false;
            FLegicImage = FLegicData;
            emit logLine(QStringLiteral("module: LEGIC image %1 bytes, digest %2").arg(FLegicImage.size()).arg(Digest(FLegicImage)));
        }
        break;
    default:
        legicReply(command, 0x01);
        break;
    }
}

namespace readersim {

// Base 0 also takes "0x.." hex. out changes only when the value lies in lo..hi, so a refused value
// keeps the default.
static bool Number(const QString &v, int &out, int lo, int hi)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok, 0);
    if (!ok || n < lo || n > hi)
        return false;
    out = n;
    return true;
}

QMap<QString, std::function<bool(const QString &)>> ModuleValueOptions(TModuleOptions &o)
{
    return {
        {"ble-upgrade-err", [&o](const QString &v) { return Number(v, o.BleUpgradeErr, 1, 1000000); }},
        {"ble-idle", [&o](const QString &v) { return Number(v, o.BleIdleMs, 10, 60000); }},
        {"legic-image-size", [&o](const QString &v) { return Number(v, o.LegicImageSize, 1, 16 * 1024 * 1024); }},
        {"legic-silent-block", [&o](const QString &v) { return Number(v, o.LegicSilentBlock, 1, 1000000); }},
    };
}

QMap<QString, bool *> ModuleSwitches(TModuleOptions &o)
{
    return {
        {"ble-no-passthrough", &o.BleNoPassthrough},
        {"legic-refuse-boot", &o.LegicRefuseBoot},
        {"ble-err-leaves-boot", &o.BleErrLeavesBoot},
    };
}

QString ModuleHelpText()
{
    return QStringLiteral(
R"(Modules
  Bluetooth (RN4020): "040D" alone is answered "440D" (the reader can pass data); "040C" and
  a module command is answered DONE and then the module's line: "SF,..", "SR,.." AOK, "R,1"
  CMD, "~,1" DFU (the module's boot mode). In boot mode every "040D" with data is a piece of
  the image, answered DONE; once no data came for a while the module restarts with "CMD".
  LEGIC (SM6300): "01C0E00501" makes the reader transparent; then frames (length, command,
  data, CRC-16/MCRF4XX high byte first) go to the module: E1 boot start, E2 128 bytes of image
  (status 80 = next, 00 = complete), 00 01 reset (the reader leaves the transparent mode).
  Replies: 04, command, status, CRC. Complete images go to stderr ("module: ...").
  --ble-no-passthrough   "040D" gets DONE only (reader firmware too old)
  --ble-upgrade-err N    answer the N-th data line "Upgrade Err" (once): the upload restarts
  --ble-idle MS          quiet time after the last data line before "CMD" (default 300)
  --legic-refuse-boot    answer the boot start E1 with status 01
  --legic-image-size N   firmware bytes after which the LEGIC module reports completion
                         (without it the module never does)
  --ble-err-leaves-boot  after its "Upgrade Err" the module restarts with "CMD" and takes
                         no data until "~,1" again
  --legic-silent-block N take the N-th data block but never answer it

)");
}

} // namespace readersim
