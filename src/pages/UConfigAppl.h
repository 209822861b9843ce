#pragma once
// The application settings page, widget-free half: the reader-wide settings that belong to no
// card technology (tag hold time, option bits, heater, antenna cycles, configuration password,
// a free description) and, in sections of their own, the customer-code list and the ID-source
// table of this configuration. Section "FrameApplSettings"; further sections "CustCodes" and
// "IDSourceList". The page of the program hands its list and table on to the program-wide ones
// (CustCodeList, IDSourceTable) whenever they change, because the ID list and the editors work
// with those; every other model of the page (a copy, a comparison's, a read still under way)
// keeps its own.
#include "pages/UConfigModel.h"
#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"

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

using TIDSourceList = std::array<uint8_t, IDSourceTableSize>;

class TApplSettingsConfig : public TConfigModel {
public:
    // Every field, the customer-code list and the ID-source table at their defaults. The page
    // of the program (`publish`): every later change of the list or the table (defaults, a
    // reply, a document, the editors) goes on to the program-wide ones. Building a page
    // publishes nothing, so a frame built late does not wipe what a read put there.
    TApplSettingsConfig() : TApplSettingsConfig(true) {}
    explicit TApplSettingsConfig(bool publish);
    // The frame's own model before it takes the running one over (it publishes nothing).
    struct TKeepShared {};
    explicit TApplSettingsConfig(TKeepShared) : TApplSettingsConfig(true) {}
    // A copy (what the controls show, a read under way) never publishes.
    TApplSettingsConfig(const TApplSettingsConfig &other);
    // The fields of `other`; whether this page publishes stays as it was.
    TApplSettingsConfig &operator=(const TApplSettingsConfig &other);

    bool Publishes() const override { return FPublish; }
    void SetPublishing(bool publish) override { FPublish = publish; }
    // Hands the list and the table to the program-wide ones (a page that publishes).
    void Publish() const override;

    // The customer codes and ID-source values of this configuration.
    TCustCodeList CustCodes;
    TIDSourceList IDSources{};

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

private:
    void ResetCodesAndSources();
    bool FPublish = true;
};
