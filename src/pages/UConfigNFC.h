#pragma once
// The NFC page ("Mobile ID"), widget-free half: bit 0x10 of the shared 13.56 MHz byte and the
// application the reader selects on a phone (command "0423"), or for TRAXID readers only the
// application ID of the TRAXID credential (command "0415"). Section "FrameNFC".
#include "pages/UConfigModel.h"

#include <array>

constexpr uint8_t HF_NFC = 0x10;
constexpr uint8_t NFC_SECURE_AUTH = 0x01;
constexpr int NFC_AID_SIZE = 12;
constexpr int NFC_TRAXID_AID_SIZE = 16;

class TNFCConfig : public TSharedHFModel {
public:
    TNFCConfig();

    uint8_t Flags = NFC_SECURE_AUTH;
    uint8_t AIDLen = 7;
    std::array<uint8_t, NFC_AID_SIZE> AID{};
    uint8_t FileNo = 1;
    uint8_t DataLen = 0;
    uint8_t Offset = 0;
    uint8_t TraxID_AIDLen = NFC_TRAXID_AID_SIZE;
    std::array<uint8_t, NFC_TRAXID_AID_SIZE> TraxID_AID{};

    QString ComponentName() const override { return QStringLiteral("FrameNFC"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TNFCConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // The used bytes as the AID edits show them, and back (cut to the field, tail cleared).
    QString AIDText() const;
    void SetAIDText(const QString &hex);
    QString TraxIDAIDText() const;
    void SetTraxIDAIDText(const QString &hex);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
