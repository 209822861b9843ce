#pragma once
// The barcode page ("QR-CODE"), widget-free half: the QR-code scanner on or off, aiming beam,
// illuminator and string format ("0460"), and the filter that cuts the identification number
// out of the scanned text: a start ("0461": required or optional prefix, or a fixed offset) and
// an end ("0462": required or optional suffix, or a fixed length). The same filter runs on a
// sample text in the page's test panel. Section "FrameBarcode".
#include "pages/UConfigModel.h"

// Bits of BarcodeFlags.
enum : uint8_t {
    QR_ENABLED = 0x01,
    QR_AIM = 0x02,
    QR_ILLUM = 0x04,
    QR_DECIMAL = 0x10,
    QR_DECIMAL_OLD = 0x20, // shown as the decimal format as well
    QR_TEXT = 0x40,
};

// The string formats of the format list, in its order.
enum : int { QR_FORMAT_HEX = 0, QR_FORMAT_DECIMAL = 1, QR_FORMAT_TEXT = 2 };

constexpr int QR_AFFIX_MAX = 8;    // characters of a prefix or suffix
constexpr int QR_OFFSET_MAX = 127;
constexpr int QR_SAMPLE_MAX = 128; // characters of the test sample

class TBarcodeConfig : public TConfigModel {
public:
    TBarcodeConfig();

    uint8_t BarcodeFlags = 0;
    bool EnablePrefix = false;
    bool EnablePrefix2 = false;
    QString Prefix;
    bool EnableOffset = false;
    uint8_t Offset = 0;
    bool EnableSuffix = false;
    bool EnableSuffix2 = false;
    QString Suffix;
    bool EnableDataLen = false;
    uint8_t DataLen = 0;

    QString ComponentName() const override { return QStringLiteral("FrameBarcode"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TBarcodeConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    void SaveConfig(TMemIniFile &F) const override;
    void LoadConfig(const TMemIniFile &F) override;
    QString GetReportUse() const override;
    int GetState() const override { return (BarcodeFlags & QR_ENABLED) ? 1 : 0; }
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // The string format the format list shows for the flags.
    static int FormatIndex(uint8_t flags);
    // The start and end bytes of "0461" and "0462".
    uint8_t StartByte() const;
    uint8_t EndByte() const;
    // At most one start option and one end option: a fixed offset (length) wins over an
    // optional string, an optional string over a required one, as the start byte reads them.
    void ResolveOptions();
    // A prefix or suffix as its edit holds it: at most 8 characters of codes 1 to 255.
    static QString CleanAffix(const QString &text);
    // The filter of the page run on a sample text: the identification number the reader would
    // take from it, or "QR-code not read".
    QString TestQR(const QString &sample) const;

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    static bool ReaderHasScanner();
};
