/*
 * Keeps the wallet page's settings and turns them into the reader's "0428" write command and back.
 * Fields lists the document keys, and the two keys are stored as just their used bytes through
 * KeyField. PrepareTransmit builds one write, PrepareReceive one read, and Receive parses the
 * reply by fixed byte positions. Key bytes are wiped on clearing, on a document load, on
 * destruction and after each "0428" reply.
 */
#include "pages/UConfigApple.h"

#include "pages/UKeyBytes.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

namespace {

const std::array<uint8_t, 3> DefaultTCI{0x03, 0xFF, 0xFF};
const std::array<uint8_t, 3> DefaultAIDRND{0xF0, 0x56, 0xC0};
const std::array<uint8_t, 3> DefaultAID{0xF0, 0x56, 0xC1};

// A key kept as its used bytes, stored in a document as just those bytes.
TFieldSpec KeyField(const QString &key, const QString &caption, std::array<uint8_t, APPLE_KEY_SIZE> TAppleConfig::*bytes,
                    int TAppleConfig::*digits)
{
    // The hex field reads and writes through the two lambdas below, so the key array and its digit
    // count always change together.
    TFieldSpec f = TFieldSpec::AsTyped(TFieldSpec::HexBytes(key, caption, APPLE_KEY_SIZE));
    f.GetBytes = [bytes, digits](const TConfigModel &m) {
        const auto &c = static_cast<const TAppleConfig &>(m);
        // Only the used bytes reach the document: KeyLen 32 gives all 16 bytes, KeyLen 7 gives 3,
        // and a negative count gives none.
        return QByteArray(reinterpret_cast<const char *>((c.*bytes).data()), std::clamp(c.*digits / 2, 0, APPLE_KEY_SIZE));
    };
    f.SetBytes = [bytes, digits](TConfigModel &m, const QByteArray &value) {
        auto &c = static_cast<TAppleConfig &>(m);
        // Wiping first leaves zeros behind a shorter value; a longer one is cut, so 20 bytes load
        // as 16 bytes and 32 digits.
        WipeBytes(c.*bytes);
        const int n = std::min<int>(APPLE_KEY_SIZE, int(value.size()));
        std::copy_n(value.constData(), n, (c.*bytes).begin());
        c.*digits = 2 * n;
    };
    return f;
}

} // namespace

TAppleConfig::TAppleConfig()
{
    InitConfig(true);
}

TAppleConfig::~TAppleConfig()
{
    ClearKeys();
}

QList<TFieldSpec> TAppleConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TAppleConfig;
    return {
        F::Number(&C::Flags, QStringLiteral("Flags"), QStringLiteral("Wallet options"), 0),
        F::AsTyped(F::Bytes(&C::TCI, QStringLiteral("TCI"), QStringLiteral("Terminal capabilities identifier"))),
        F::Bytes(&C::AIDRND, QStringLiteral("AIDRND"), QStringLiteral("Random data AID")),
        F::Bytes(&C::AID_XP, QStringLiteral("AID_XP"), QStringLiteral("Express mode AID")),
        F::Bytes(&C::AID_UA, QStringLiteral("AID_UA"), QStringLiteral("User authentication AID")),
        F::Number(&C::FileNo, QStringLiteral("FileNo"), QStringLiteral("File number"), 2),
        F::Number(&C::Offset, QStringLiteral("Offset"), QStringLiteral("Data offset (in bytes)"), 0),
        F::Number(&C::DataLen, QStringLiteral("DataLen"), QStringLiteral("Data length (in bytes)"), 10, 0, 128),
        KeyField(QStringLiteral("Key"), QStringLiteral("Diversification key"), &C::Key, &C::KeyLen),
        KeyField(QStringLiteral("KeyRND"), QStringLiteral("Random data key"), &C::KeyRND, &C::KeyRNDLen),
    };
}

void TAppleConfig::InitConfig(bool force)
{
    (void)force;
    // The byte arrays and key lengths are assigned after InitFields, so these values are the ones
    // that stand.
    InitFields();
    TCI = DefaultTCI;
    AIDRND = DefaultAIDRND;
    AID_XP = DefaultAID;
    AID_UA = DefaultAID;
    ClearKeys();
    TCIDigits = APPLE_TCI_DIGITS;
}

void TAppleConfig::Normalize()
{
    // Only the enabled and user-authentication bits survive; any other bit from a document or a
    // reply is dropped.
    Flags &= APPLE_ENABLED | APPLE_USER_AUTH;
    ClampFields();
    // The key edits show whole bytes of the used length.
    KeyLen = 2 * KeepUsedBytes(Key, KeyLen / 2);
    // An odd digit count loses its half byte before KeepUsedBytes sees it: 5 digits go in as 2
    // bytes.
    KeyRNDLen = 2 * KeepUsedBytes(KeyRND, KeyRNDLen / 2);
    TCIDigits = APPLE_TCI_DIGITS;
}

void TAppleConfig::LoadConfig(const TMemIniFile &F)
{
    ClearKeys();
    LoadFields(F);
}

QString TAppleConfig::GetReportUse() const
{
    // Flags 0x01 (enabled, express mode) reports "APPLE:1;XP:1", and 0x03 reports "APPLE:1;XP:0".
    return QString::asprintf("APPLE:%d;XP:%d", GetState(), (Flags & APPLE_USER_AUTH) ? 0 : 1);
}

int TAppleConfig::GetState() const
{
    return (Flags & APPLE_ENABLED) ? 1 : 0;
}

void TAppleConfig::SwitchState(int state)
{
    // Off clears every option, which selects express mode as well.
    if (state == 128)
        Flags = 0;
    else if (state == 129)
        Flags |= APPLE_ENABLED;
}

QString TAppleConfig::KeyText() const { return BytesToHex(Key.data(), std::clamp(KeyLen / 2, 0, APPLE_KEY_SIZE)); }
QString TAppleConfig::KeyRNDText() const
{
    return BytesToHex(KeyRND.data(), std::clamp(KeyRNDLen / 2, 0, APPLE_KEY_SIZE));
}
void TAppleConfig::SetKeyText(const QString &hex) { KeyLen = 2 * SetUsedBytes(Key, hex); }
void TAppleConfig::SetKeyRNDText(const QString &hex) { KeyRNDLen = 2 * SetUsedBytes(KeyRND, hex); }

void TAppleConfig::ClearKeys()
{
    WipeBytes(Key);
    WipeBytes(KeyRND);
    KeyLen = 0;
    KeyRNDLen = 0;
}

void TAppleConfig::PrepareTransmit(QStringList &commands) const
{
    // Nothing is sent for other reader models, nor while the TCI edit holds fewer than six digits.
    if (!IsZentaModel(ReaderType) || TCIDigits != APPLE_TCI_DIGITS)
        return;
    // "0428", the flags, the four 3-byte identifiers (24 hex digits), then file number, offset and
    // length: 36 characters without keys.
    QString text = QString::asprintf("0428%02X", Flags);
    for (const auto *a : {&TCI, &AIDRND, &AID_XP, &AID_UA})
        text += BytesToHex(a->data(), int(a->size()));
    text += QString::asprintf("%02X%02X%02X", FileNo, Offset, DataLen);
    // The keys go out only when both are full, random data key first, adding 64 digits for 100 in
    // all.
    if (KeysComplete())
        text += BytesToHex(KeyRND.data(), APPLE_KEY_SIZE) + BytesToHex(Key.data(), APPLE_KEY_SIZE);
    commands.append(text);
}

void TAppleConfig::PrepareReceive(QStringList &commands) const
{
    if (IsZentaModel(ReaderType))
        commands.append(QStringLiteral("0428"));
}

void TAppleConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if ((cmd & 0xFFF) != 0x428)
        return;
    // Flags at byte 0, TCI 1 to 3, random AID 4 to 6, express AID 7 to 9, user AID 10 to 12, then
    // file number, offset and length at 13 to 15. A short reply sets only the parts it fully
    // covers.
    if (buflen > 0)
        Flags = buf[0];
    if (buflen > 3)
        std::copy_n(buf + 1, 3, TCI.begin());
    if (buflen > 6)
        std::copy_n(buf + 4, 3, AIDRND.begin());
    if (buflen > 9)
        std::copy_n(buf + 7, 3, AID_XP.begin());
    if (buflen > 12)
        std::copy_n(buf + 10, 3, AID_UA.begin());
    if (buflen > 13)
        FileNo = buf[13];
    if (buflen > 14)
        Offset = buf[14];
    if (buflen > 15)
        DataLen = buf[15];
    // The reader never returns the keys, and a reply (to a read or to a write) leaves none.
    ClearKeys();
}
