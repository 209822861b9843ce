#pragma once
// The reader's Bluetooth module (RN4020) and LEGIC module (SM6300) as the simulator plays them
// during a module update. The Bluetooth module is reached through reader commands: "040D"
// passes firmware data, "040C" a module command. The LEGIC module is reached in the reader's
// transparent mode ("01C0E00501"), in which every byte goes to the module's boot protocol
// (length, command, data, CRC-16/MCRF4XX high byte first).
//
// Written from the modules' side and sharing nothing with the tool's update code.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

struct TModuleOptions {
    bool BleNoPassthrough = false;  // the reader firmware cannot pass data: "040D" gets DONE only
    int BleUpgradeErr = 0;          // this data line (from 1) is answered "Upgrade Err", once
    int BleIdleMs = 300;            // quiet time after data after which the module restarts
    bool LegicRefuseBoot = false;   // the boot start E1 is answered with status 01
    int LegicImageSize = 0;         // firmware bytes the LEGIC module expects; 0 = never complete

    // Modules that fail in ways an update must not take for success.
    bool BleErrLeavesBoot = false;  // after its "Upgrade Err" the module restarts ("CMD") and takes nothing
    int LegicSilentBlock = 0;       // this data block (from 1) is taken but never answered
};

class TModuleSim : public QObject {
    Q_OBJECT
public:
    explicit TModuleSim(const TModuleOptions &options, QObject *parent = nullptr);

    static uint16_t Crc(const QByteArray &bytes);

    // A command line for a module; true when it was taken (the reply went out through transmit).
    bool takeLine(const QString &line);
    bool transparent() const { return FTransparent; }
    void receive(const QByteArray &bytes);

    // What the modules received in their last complete update, and how often the Bluetooth
    // upload was restarted.
    QByteArray bleImage() const { return FBleImage; }
    QByteArray legicImage() const { return FLegicImage; }
    int bleRestarts() const { return FBleRestarts; }
    bool bleInBoot() const { return FBleBoot; }

signals:
    void transmit(QByteArray bytes);
    void logLine(QString line);

private:
    void bleRestarted();
    // --ble-err-leaves-boot: true when the module left its boot mode after the error.
    bool bleErrLeavesBoot();
    // --legic-silent-block: true when this block goes unanswered.
    bool legicSilentBlock();
    void legicFrame(const QByteArray &frame);
    void legicReply(uint8_t command, uint8_t status);

    TModuleOptions FOptions;
    bool FBleBoot = false;
    QByteArray FBleData;
    int FBleLines = 0;
    bool FBleErrSent = false;
    int FBleRestarts = 0;
    QByteArray FBleImage;
    QTimer FBleIdle;

    bool FTransparent = false;
    bool FLegicBoot = false;
    QByteArray FLegicBuf;
    QByteArray FLegicData;
    QByteArray FLegicImage;
};

namespace readersim {
QMap<QString, std::function<bool(const QString &)>> ModuleValueOptions(TModuleOptions &o);
QMap<QString, bool *> ModuleSwitches(TModuleOptions &o);
QString ModuleHelpText();
} // namespace readersim
