#pragma once
// The Bluetooth page ("BLE", shown as "Mobile ID"), widget-free half: BLE on or off, the
// advertised device name (free text, or the default name the reader composes from a function
// letter, the ranging profile, the power level and the sequence number), advertising interval
// and TX power, and for TRAXID readers the TRAXID identifiers, the reader result text and the
// zone master key. Commands "0400" to "0407", "0411" to "0414" and "041A". Section
// "FrameBluetooth".
#include "pages/UConfigModel.h"

#include <array>

constexpr uint8_t BLE_FLAGS_BASE = 0x01;
constexpr uint8_t BLE_FLAGS_DEFAULT_NAME = 0x10;
constexpr int BLE_NAME_MAX = 20;       // characters the name edit takes
constexpr int BLE_NAME_ADVERTISED = 8; // characters the reader advertises
constexpr int BLE_RESULT_MAX = 20;     // bytes of UTF-8 the reader result holds
constexpr int BLE_MIN_INTERVAL = 20;
constexpr int BLE_MAX_TX_CORR = 8;

class TBluetoothConfig : public TConfigModel {
public:
    TBluetoothConfig();

    uint8_t OpMode = 0;
    uint8_t SeqNo = 1;
    uint8_t Flags = BLE_FLAGS_BASE | BLE_FLAGS_DEFAULT_NAME;
    QChar RangeProfile = QLatin1Char('S');
    int RangeTxPower = 8; // dBm, one signed byte on the wire
    int RangeTxCorr = 0;  // -8 .. +8, one signed byte on the wire
    uint16_t AdvInterval = 100;
    QString DeviceName;
    uint16_t TraxID_CompanyID = 0x0543;
    std::array<uint8_t, 4> TraxID_ContactlessID{};
    std::array<uint8_t, 6> TraxID_ZoneID{};
    int TraxID_MasterKeyLen = 0;
    std::array<uint8_t, 16> TraxID_MasterKey{};
    QString TraxID_ReaderResult;
    // Set once the master key is in a send list; cleared by every read list. While it is clear
    // a "041A" reply makes the page forget the key. Memory only.
    mutable bool FTransmitMasterKey = false;

    QString ComponentName() const override { return QStringLiteral("FrameBluetooth"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TBluetoothConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    void SaveConfig(TMemIniFile &F) const override;
    void LoadConfig(const TMemIniFile &F) override;
    QString GetReportUse() const override;
    int GetState() const override { return OpMode != 0 ? 1 : 0; }
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    bool DefaultName() const { return Flags & BLE_FLAGS_DEFAULT_NAME; }
    // The power level the reader uses for a TX power: the next supported level up.
    static int PowerLevel(int txPower);
    // The default device name the reader composes: function letter (lower case), "%.2x" of
    // the power level minus the fine-tune position, profile letter, "%.2x" of the sequence
    // number. The position is minus the correction.
    static QString DefaultNamePreview(QChar function, int txPower, int fineTunePosition, QChar profile, uint8_t seqNo);
    // The name as the name edit and the function list show it and give it back: at most 20
    // characters, and with the default name its first character is the function letter
    // (an empty name becomes "O", the letter of "Other ..." with nothing typed).
    static QString NormalizedName(const QString &name, bool defaultName);
    // A text cut to at most `bytes` bytes of UTF-8 at a character boundary.
    static QString CutUtf8(const QString &text, int bytes);
    // The hex text of the master key edit into the key and its length (at most 16 bytes).
    void SetMasterKeyText(const QString &hex);
    QString MasterKeyText() const;

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    static bool ReaderHasTraxId();
};
