#pragma once
// The digital wallet page, widget-free half: the ORVAN mobile access credential in Apple Wallet
// (command "0428", ZENTA readers only): on or off, express mode, the terminal capabilities
// identifier, the application IDs, where the identifier lies in the file, and the two keys the
// reader needs. It does not use the shared 13.56 MHz byte. Section "FrameApple".
#include "pages/UConfigModel.h"

#include <array>

// Flags bits.
enum : uint8_t {
    APPLE_ENABLED = 0x01,
    APPLE_USER_AUTH = 0x02, // clear: express mode
};

constexpr int APPLE_KEY_SIZE = 16;
constexpr int APPLE_TCI_DIGITS = 6;

class TAppleConfig : public TConfigModel {
public:
    TAppleConfig();
    TAppleConfig(const TAppleConfig &) = default;
    TAppleConfig &operator=(const TAppleConfig &) = default;
    ~TAppleConfig() override;

    uint8_t Flags = 0;
    std::array<uint8_t, 3> TCI{};
    std::array<uint8_t, 3> AIDRND{};
    std::array<uint8_t, 3> AID_XP{};
    std::array<uint8_t, 3> AID_UA{};
    uint8_t FileNo = 2;
    uint8_t Offset = 0;
    uint8_t DataLen = 10;
    int KeyLen = 0; // in hex digits
    std::array<uint8_t, APPLE_KEY_SIZE> Key{};
    int KeyRNDLen = 0; // in hex digits
    std::array<uint8_t, APPLE_KEY_SIZE> KeyRND{};
    // Hex digits of the TCI as its edit shows them; the command goes out only with all six.
    // What the controls say, not configuration: never saved, always 6 without a window.
    int TCIDigits = APPLE_TCI_DIGITS;

    QString ComponentName() const override { return QStringLiteral("FrameApple"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TAppleConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    // A document without a key has none: the keys are cleared before the section is read.
    void LoadConfig(const TMemIniFile &F) override;
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // Whether the write command carries the keys: only both, each complete.
    bool KeysComplete() const { return KeyLen == 2 * APPLE_KEY_SIZE && KeyRNDLen == 2 * APPLE_KEY_SIZE; }
    // How a key edit is drawn: normal with a whole key, or while both key edits are empty.
    static bool KeyTextAcceptable(const QString &own, const QString &other)
    {
        return own.size() == 2 * APPLE_KEY_SIZE || (own.isEmpty() && other.isEmpty());
    }

    QString KeyText() const;
    QString KeyRNDText() const;
    void SetKeyText(const QString &hex);
    void SetKeyRNDText(const QString &hex);
    void ClearKeys();

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
