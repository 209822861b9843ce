#pragma once
// The MIFARE page, widget-free half: bit 0x01 of the shared 13.56 MHz byte and what the reader
// takes from a MIFARE card as the identifier (command "0421"): the serial number, or data from
// a Classic sector, an Ultralight page or a Plus card in security level 3, with the sector
// addressing, the keys, the part of the data and its conversion. Section "FrameMifare".
#include "pages/UConfigModel.h"

#include <array>

constexpr uint8_t HF_MIFARE = 0x01;

// ReadMode values.
enum : uint8_t {
    MIF_CSN = 0,
    MIF_CLASSIC = 1,
    MIF_ULTRALIGHT = 2,
    MIF_PLUS_SL3 = 3,
};

// Flags bits.
enum : uint8_t {
    MIF_KEY_B = 0x01,
    MIF_SECTOR_BY_MAD = 0x02,
    MIF_PLUS_PLAIN = 0x04,
    MIF_ULC_3DES = 0x08,
    MIF_CONVERSION = 0x70, // conversion 0..5 in bits 4 to 6
    MIF_REVERSED = 0x80,
};

constexpr int MIF_KEY_SIZE = 16;
// Items of the data conversion boxes (MIFARE and DESFire show the same list).
constexpr int DATA_CONVERSIONS = 6;

class TMifareConfig : public TSharedHFModel {
public:
    TMifareConfig();
    TMifareConfig(const TMifareConfig &) = default;
    TMifareConfig &operator=(const TMifareConfig &) = default;
    ~TMifareConfig() override;

    // _EnableFlagsHF comes from TSharedHFModel.
    uint8_t ReadMode = 0;
    uint8_t Flags = 0;
    uint8_t BlkAddr = 0;
    uint8_t PageNo = 0;
    std::array<uint8_t, 2> AID{};
    uint8_t UserKeyLen = 0;
    std::array<uint8_t, MIF_KEY_SIZE> UserKey{};
    uint8_t MADKeyLen = 0;
    std::array<uint8_t, MIF_KEY_SIZE> MADKey{};
    uint8_t DataLen = 0;
    uint8_t Offset = 0;
    // Whether the keys were part of the last write command: the reply to that command carries
    // no keys but must not take them from the page. Not configuration; never saved.
    mutable bool FTransmitUserKey = false;
    mutable bool FTransmitMADKey = false;

    QString ComponentName() const override { return QStringLiteral("FrameMifare"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TMifareConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // Key length in bytes a read mode needs: none for the serial number, 6 for Classic, 16 for
    // Ultralight C (3DES) and Plus.
    static int KeyLengthFor(int readMode);
    // Absolute block number of sector `sector`, block `block`, and back: sectors 0 to 31 have
    // four blocks, sectors 32 to 39 sixteen.
    static uint8_t BlockAddress(int sector, int block);
    static int SectorOf(uint8_t blkAddr);
    static int BlockOf(uint8_t blkAddr);
    // Highest block number of a sector.
    static int MaxBlockIn(int sector) { return sector < 32 ? 3 : 15; }
    // The byte of the write command that addresses the data: the page for Ultralight, the
    // AID's first byte for a sector found through the MAD, else the block.
    uint8_t AddressByte() const;

    QString UserKeyText() const;
    QString MADKeyText() const;
    void SetUserKeyText(const QString &hex);
    void SetMADKeyText(const QString &hex);
    // Both keys gone, bytes and lengths.
    void ClearKeys();

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
