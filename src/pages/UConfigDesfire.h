#pragma once
// The DESFire page, widget-free half: bit 0x02 of the shared 13.56 MHz byte and what the reader
// takes from a DESFire card as the identifier (command "0422"): the serial number, or data from
// a file of an application with its communication mode, authentication and read key. Section
// "FrameDesfire".
#include "pages/UConfigModel.h"

#include <array>

constexpr uint8_t HF_DESFIRE = 0x02;

// KeyMode values; anything else means no authentication as well.
enum : uint8_t {
    DES_KEY_NATIVE = 0,
    DES_KEY_ISO = 1,
    DES_KEY_3K3DES = 2,
    DES_KEY_AES = 3,
    DES_KEY_NONE = 255,
};

// Flags bits.
enum : uint8_t {
    DES_CONVERSION = 0x70,
    DES_REVERSED = 0x80,
};

constexpr int DES_KEY_SIZE = 24;
constexpr int DES_MAX_KEY_NO = 13;

class TDesfireConfig : public TSharedHFModel {
public:
    TDesfireConfig();
    TDesfireConfig(const TDesfireConfig &) = default;
    TDesfireConfig &operator=(const TDesfireConfig &) = default;
    ~TDesfireConfig() override;

    uint8_t ReadMode = 0; // 0 serial number, 1 file data
    uint8_t Flags = 0;
    std::array<uint8_t, 3> AID{};
    uint8_t FileNo = 0;
    uint8_t FileMode = 0; // 0 plain, 1 MACed, 2 enciphered
    uint8_t Offset = 0;
    uint8_t DataLen = 0;
    uint8_t KeyMode = DES_KEY_NONE;
    uint8_t KeyNo = 0;
    uint8_t ReadKeyLen = 0;
    std::array<uint8_t, DES_KEY_SIZE> ReadKey{};
    // The read key was part of the last write command (see TMifareConfig). Never saved.
    mutable bool FTransmitUserKey = false;

    QString ComponentName() const override { return QStringLiteral("FrameDesfire"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TDesfireConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // The authentication box lists "None", then the methods 0 to 3: item <-> KeyMode. A mode
    // the box does not list shows no item (-1), and no item is stored as "none".
    static int KeyModeItem(uint8_t keyMode);
    static uint8_t KeyModeOfItem(int item);
    // Key length in bytes: 24 for three-key 3DES, 16 for the other methods.
    static int KeyLengthFor(uint8_t keyMode) { return keyMode == DES_KEY_3K3DES ? 24 : 16; }

    QString ReadKeyText() const;
    void SetReadKeyText(const QString &hex);
    void ClearKey();

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
