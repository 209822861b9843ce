#include "pages/UConfigAppl.h"

#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("FrameApplSettings");
const QString kCustCodes = QStringLiteral("CustCodes");
const QString kIDSources = QStringLiteral("IDSourceList");

QString CustCodeKey(int i) { return QString::asprintf("CustCode%.3d", i); }
QString IDSourceKey(int i) { return QString::asprintf("IDSource%.3d", i); }

// A value of the "CustCodes" section: kind x 65536 + code, the kind one byte.
constexpr int kMaxCustCodeValue = 0xFF * 65536 + 0xFFFF;

} // namespace

TApplSettingsConfig::TApplSettingsConfig(bool publish) : FPublish(publish)
{
    InitFields();
    ResetCodesAndSources();
}

TApplSettingsConfig::TApplSettingsConfig(const TApplSettingsConfig &other)
    : TConfigModel(other), ProjectDescription(other.ProjectDescription), UnlockPassword(other.UnlockPassword),
      HoldTime(other.HoldTime), VarFlags(other.VarFlags), AntModLoops(other.AntModLoops), HeaterMode(other.HeaterMode),
      HeaterThreshold(other.HeaterThreshold), CustCodes(other.CustCodes), IDSources(other.IDSources), FPublish(false)
{
}

TApplSettingsConfig &TApplSettingsConfig::operator=(const TApplSettingsConfig &other)
{
    if (this != &other) {
        TConfigModel::operator=(other);
        ProjectDescription = other.ProjectDescription;
        UnlockPassword = other.UnlockPassword;
        HoldTime = other.HoldTime;
        VarFlags = other.VarFlags;
        AntModLoops = other.AntModLoops;
        HeaterMode = other.HeaterMode;
        HeaterThreshold = other.HeaterThreshold;
        CustCodes = other.CustCodes;
        IDSources = other.IDSources;
        Publish();
    }
    return *this;
}

void TApplSettingsConfig::Publish() const
{
    if (!FPublish)
        return;
    CustCodeList = CustCodes;
    IDSourceTable = IDSources;
}

void TApplSettingsConfig::ResetCodesAndSources()
{
    CustCodeListClear(CustCodes);
    uint16_t cf010 = 0;
    if (CustCodeEncode(CUSTCODE_CF, 10, cf010))
        CustCodeListAdd(CustCodes, CUSTCODE_CF, cf010);
    CustCodeListAdd(CustCodes, CUSTCODE_GF, 10);
    for (int i = 0; i < IDSourceTableSize; ++i)
        IDSources[size_t(i)] = uint8_t(i);
}

QList<TFieldSpec> TApplSettingsConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TApplSettingsConfig;
    // The heater threshold is a signed byte: the document keeps the number, the reader its
    // two's complement, and a reply byte reads back as the number.
    F threshold = F::Make(QStringLiteral("HeaterThreshold"), QStringLiteral("Heater threshold"), F::Integer, -128, 127);
    threshold.Get = [](const TConfigModel &m) { return static_cast<const C &>(m).HeaterThreshold; };
    threshold.Set = [](TConfigModel &m, int v) { static_cast<C &>(m).HeaterThreshold = int8_t(uint8_t(v & 0xFF)); };
    // Document order (the description and the password are text, kept by hand around these).
    return {
        F::Number(&C::HoldTime, QStringLiteral("HoldTime"), QStringLiteral("Tag hold time"), 10, 1, 255),
        F::Number(&C::VarFlags, QStringLiteral("VarFlags"), QStringLiteral("Option bits"), 0xFF),
        F::Number(&C::AntModLoops, QStringLiteral("AntModLoops"), QStringLiteral("Antenna modulation output cycles"), 30,
                  1, 255),
        F::Number(&C::HeaterMode, QStringLiteral("HeaterMode"), QStringLiteral("Heater mode"), HEATER_OFF),
        threshold,
    };
}

void TApplSettingsConfig::InitConfig(bool force)
{
    InitFields();
    ProjectDescription.clear();
    if (force)
        UnlockPassword.clear();
    ResetCodesAndSources();
    Publish();
}

void TApplSettingsConfig::Normalize()
{
    // The hold time and antenna edits start at 1; the heater list has three items and shows
    // an unknown mode as its first one.
    ClampFields();
    if (HeaterMode > HEATER_AUTO)
        HeaterMode = HEATER_OFF;
    HeaterThreshold = std::clamp(HeaterThreshold, -128, 127);
}

bool TApplSettingsConfig::IsValidPassword(const QString &password, QString *reason)
{
    // The edit takes digits only, but a password also comes from the unlock (what the reader
    // took) and from documents: whatever travels as text in the command is kept. A control
    // character would end the command early, a character beyond ASCII may reach the reader
    // as another one.
    QString why;
    if (!std::all_of(password.cbegin(), password.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        why = QStringLiteral("a character that cannot be sent");
    else if (password.size() > UnlockPasswordMaxLength)
        why = QStringLiteral("more than %1 characters").arg(UnlockPasswordMaxLength);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

uint8_t TApplSettingsConfig::HoldTimeFromSeconds(double seconds)
{
    const long tenths = std::lround(seconds * 10.0);
    return uint8_t(std::clamp<long>(tenths, 1, 255));
}

void TApplSettingsConfig::SaveConfig(TMemIniFile &F) const
{
    F.WriteString(kSection, QStringLiteral("Description"), ProjectDescription);
    SaveFields(F);
    F.WriteString(kSection, QStringLiteral("UnlockPassword"), UnlockPassword);

    F.EraseSection(kCustCodes);
    const int count = std::min<int>(CustCodes.nrof_custcodes, CustCodeListSize);
    for (int i = 0; i < count; ++i)
        F.WriteInteger(kCustCodes, CustCodeKey(i), CustCodes.custcode[i].code_type * 65536 + CustCodes.custcode[i].code);
    for (int i = 0; i < IDSourceTableSize; ++i)
        F.WriteInteger(kIDSources, IDSourceKey(i), IDSources[size_t(i)]);
}

void TApplSettingsConfig::LoadConfig(const TMemIniFile &F)
{
    ProjectDescription = F.ReadString(kSection, QStringLiteral("Description"), ProjectDescription);
    LoadFields(F);
    UnlockPassword = F.ReadString(kSection, QStringLiteral("UnlockPassword"), UnlockPassword);

    // A document that has no "CustCodes" (or no "IDSourceList") section says nothing about
    // them, like a missing key: the list (the table) stays as it is. A document that only
    // changes the serial output must not leave the reader accepting no customer code at the
    // next send. A section that is there is the whole list: what it does not name is not in
    // it, and a missing ID-source key is its own index. Values that do not fit (CheckConfig
    // refuses such a document) count as missing.
    if (F.SectionExists(kCustCodes)) {
        CustCodeListClear(CustCodes);
        for (int i = 0; i < CustCodeListSize; ++i) {
            int value = F.ReadInteger(kCustCodes, CustCodeKey(i), 0);
            if (value < 0 || value > kMaxCustCodeValue)
                value = 0;
            CustCodeListAdd(CustCodes, value / 65536, uint16_t(value % 65536));
        }
    }
    if (F.SectionExists(kIDSources)) {
        for (int i = 0; i < IDSourceTableSize; ++i) {
            const int value = F.ReadInteger(kIDSources, IDSourceKey(i), i);
            IDSources[size_t(i)] = uint8_t(value >= 0 && value <= 0xFF ? value : i);
        }
    }
    Publish();
}

QList<TInvalidField> TApplSettingsConfig::CheckConfig(const TMemIniFile &F) const
{
    QList<TInvalidField> invalid = TConfigModel::CheckConfig(F);
    const QString password = QStringLiteral("UnlockPassword");
    QString reason;
    if (F.ValueExists(kSection, password) && !IsValidPassword(F.ReadString(kSection, password, QString()), &reason))
        invalid.append({Caption(), kSection, password, QStringLiteral("Configuration password"),
                        F.ReadString(kSection, password, QString()), reason});
    // The number keys of the two further sections: what the page reads of them.
    auto check = [&](const QString &section, const QString &key, const QString &field, int max) {
        if (!F.ValueExists(section, key))
            return;
        const QString text = F.ReadString(section, key, QString());
        int value = 0;
        if (!TMemIniFile::ParseInteger(text, value) || value < 0 || value > max)
            invalid.append({Caption(), section, key, field, text, QStringLiteral("not a number from 0 to %1").arg(max)});
    };
    for (int i = 0; i < CustCodeListSize; ++i)
        check(kCustCodes, CustCodeKey(i), QStringLiteral("Customer code %1").arg(i + 1), kMaxCustCodeValue);
    for (int i = 0; i < IDSourceTableSize; ++i)
        check(kIDSources, IDSourceKey(i), QStringLiteral("ID-source value %1").arg(i), 0xFF);
    return invalid;
}

QList<TInvalidField> TApplSettingsConfig::InvalidFields() const
{
    // The password goes out as text in its command, whatever put it in the page (a document,
    // the password the unlock learned, the edit).
    QList<TInvalidField> invalid = TConfigModel::InvalidFields();
    QString reason;
    if (!IsValidPassword(UnlockPassword, &reason))
        invalid.append({Caption(), kSection, QStringLiteral("UnlockPassword"), QStringLiteral("Configuration password"),
                        UnlockPassword, reason});
    return invalid;
}

void TApplSettingsConfig::PrepareTransmit(QStringList &commands) const
{
    // The password as text; an empty one removes the reader's password.
    commands.append(QStringLiteral("0200") + UnlockPassword);
    commands.append(QString::asprintf("0220%02X", HoldTime));
    commands.append(QString::asprintf("0221%02X", VarFlags));
    if (IsDxModel(ReaderType) || IsZentaModel(ReaderType))
        commands.append(QString::asprintf("0229%02X%02X", HeaterMode, HeaterThreshold & 0xFF));
    if (!IsOsdpModel(ReaderModel))
        commands.append(QString::asprintf("0504%02X", AntModLoops));
    const int count = std::min<int>(CustCodes.nrof_custcodes, CustCodeListSize);
    QString codes = QString::asprintf("020C%02X", count);
    for (int i = 0; i < count; ++i)
        codes += QString::asprintf("%02X%04X", CustCodes.custcode[i].code_type, CustCodes.custcode[i].code);
    commands.append(codes);
    QString sources = QStringLiteral("0230");
    for (uint8_t v : IDSources)
        sources += QString::asprintf("%02X", v);
    commands.append(sources);
}

void TApplSettingsConfig::PrepareReceive(QStringList &commands) const
{
    commands.append(QStringLiteral("010C01"));
    commands.append(QStringLiteral("0220"));
    commands.append(QStringLiteral("0221"));
    if (IsDxModel(ReaderType) || IsZentaModel(ReaderType))
        commands.append(QStringLiteral("0229"));
    commands.append(QStringLiteral("0230"));
    if (!IsOsdpModel(ReaderModel))
        commands.append(QStringLiteral("0504"));
}

void TApplSettingsConfig::Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    switch (cmd & 0xFFF) {
    case 0x10C: {
        // Up to one code of each kind, CF, DF and GF, two bytes each. A reader answers 0 for
        // a kind it holds no code of, so 0 means none here: an entry made of it would be sent
        // back to the reader as a code it never had. (The table gives CF881 and DF8810 the
        // code 0 as well; this reply cannot tell them from none, the "020C" list can.)
        CustCodeListClear(CustCodes);
        const uint8_t kinds[] = {CUSTCODE_CF, CUSTCODE_DF, CUSTCODE_GF};
        for (int k = 0; k < 3 && buflen > 2 * k + 1; ++k) {
            const uint16_t code = uint16_t(buf[2 * k] << 8 | buf[2 * k + 1]);
            if (code != 0)
                CustCodeListAdd(CustCodes, kinds[k], code);
        }
        Publish();
        break;
    }
    case 0x20C:
        if (buflen > 0) {
            // The count byte is not trusted: the triples that are there count.
            CustCodeListClear(CustCodes);
            for (int i = 1; i + 3 <= buflen; i += 3)
                CustCodeListAdd(CustCodes, buf[i], uint16_t(buf[i + 1] << 8 | buf[i + 2]));
            Publish();
        }
        break;
    case 0x200:
        // Only the main window's notice of the password the unlock learned; the reader's own
        // reply to "0200" says nothing about it.
        if (cmd > 0x8000) {
            UnlockPassword = args;
            ConfigLockState = args.isEmpty() ? 1 : 2;
        }
        break;
    case 0x220:
        if (buflen > 0)
            HoldTime = buf[0];
        break;
    case 0x221:
        if (buflen > 0)
            VarFlags = buf[0];
        break;
    case 0x229:
        if (buflen > 0)
            HeaterMode = buf[0];
        if (buflen > 1)
            HeaterThreshold = int8_t(buf[1]);
        break;
    case 0x230:
        for (int i = 0; i < std::min(buflen, IDSourceTableSize); ++i)
            IDSources[size_t(i)] = buf[i];
        Publish();
        break;
    case 0x504:
        if (buflen > 0)
            AntModLoops = buf[0];
        break;
    default:
        break;
    }
}
