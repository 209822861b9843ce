#pragma once
// The application settings page, widget-free half: the reader-wide settings that belong to no
// card technology (tag hold time, option bits, heater, antenna cycles, configuration password,
// a free description) and, in sections of their own, the program's customer-code list and
// ID-source table. Section "FrameApplSettings"; further sections "CustCodes" and
// "IDSourceList".
#include "pages/UConfigModel.h"

#include <QString>

// Bits of VarFlags. Every one except the "no customer code" bit is cleared by its check box.
enum : uint8_t {
    VF_NO_REPEAT = 0x01,        // clear: repeat using the hold time interval
    VF_CUSTCODE_ANY = 0x02,     // clear: read only if the customer code is correct
    VF_ALLOW_NO_CUSTCODE = 0x04, // set: allow identifiers without a customer code
    VF_NOT_ALWAYS_ON_13MHZ = 0x08,
    VF_NO_SUPPRESS_13MHZ = 0x10,
    VF_UNUSED_20 = 0x20,
    VF_UNUSED_40 = 0x40,
    VF_UNUSED_80 = 0x80,
};

enum : uint8_t { HEATER_OFF = 0, HEATER_ON = 1, HEATER_AUTO = 2 };

constexpr int UnlockPasswordMaxLength = 20;

class TApplSettingsConfig : public TConfigModel {
public:
    // Every field, the customer-code list and the ID-source table at their defaults.
    TApplSettingsConfig();
    // The page's own fields at their defaults; the program's customer-code list and ID-source
    // table stay as they are. For a second model of the page (the frame built when the page is
    // first shown takes the running model over; its own must not wipe what was read).
    struct TKeepShared {};
    explicit TApplSettingsConfig(TKeepShared);

    QString ProjectDescription;
    QString UnlockPassword;
    uint8_t HoldTime = 10;     // tenths of a second
    uint8_t VarFlags = 0xFF;
    uint8_t AntModLoops = 30;
    uint8_t HeaterMode = HEATER_OFF;
    int HeaterThreshold = 0;   // °C, -128 to 127

    QString ComponentName() const override { return QStringLiteral("FrameApplSettings"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TApplSettingsConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    // force = false keeps the configuration password (a read does not fetch it).
    void InitConfig(bool force) override;
    void Normalize() override;
    void SaveConfig(TMemIniFile &F) const override;
    void LoadConfig(const TMemIniFile &F) override;
    QList<TInvalidField> CheckConfig(const TMemIniFile &F) const override;
    QList<TInvalidField> InvalidFields() const override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // At most 20 printable ASCII characters (the empty password is none). The edit offers
    // digits only; a password the unlock learned or a document holds may be any such text.
    static bool IsValidPassword(const QString &password, QString *reason = nullptr);
    // The hold time edit's value (seconds) as the field stores it: tenths, rounded, so 0.3
    // is 3 and not the 2 that 0.3 * 10 truncated would give.
    static uint8_t HoldTimeFromSeconds(double seconds);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
