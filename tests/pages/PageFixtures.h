/*
 * Test pages and helpers for the page contract. TFakeHFModel keeps its setting in Value and shares
 * one HF enable byte through the TSharedHFModel helpers, so two such pages with different bits can
 * be checked against each other; TNoSwitchModel is a page with one value and no switch override.
 * LowFreqFields turns a TLowFreqConfig into one "name=value" string per field, so list comparisons
 * name the field that differs. LowFreqCases lists named INI texts, and ApplyLowFreqIni loads one
 * of them into a config through LoadConfig.
 */
#pragma once
// Small pages for the tests of the page contract, and a readable dump of the technologies
// page's fields so a failing comparison names the field that differs.
#include "pages/UConfigLowFreq.h"
#include "pages/UConfigModel.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <QStringList>

// A page that owns one bit of the shared 13.56 MHz byte (as the MIFARE or NFC pages do), with
// one plain setting and one setting that only ZENTA readers take.
class TFakeHFModel : public TSharedHFModel {
public:
    TFakeHFModel(const QString &name, uint8_t bit, const QString &code, const QString &zentaCode)
        : TSharedHFModel(bit), FName(name), FCode(code), FZentaCode(zentaCode)
    {
        // Runs after the base has taken the bit, so the shared byte and Value both start at zero.
        InitConfig(true);
    }

    uint8_t Value = 0;

    QString ComponentName() const override { return FName; }
    // Copies name and both codes too, so a clone sends and parses the same commands.
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TFakeHFModel>(*this); }
    void InitConfig(bool) override
    {
        // Clears the whole shared byte, not only this page's bit.
        _EnableFlagsHF = 0;
        Value = 0;
    }
    void Normalize() override { NormalizeSharedHF(); }
    void SaveConfig(TMemIniFile &F) const override
    {
        F.WriteInteger(FName, "EnableFlagsHF", _EnableFlagsHF);
        F.WriteInteger(FName, "Value", Value);
    }
    void LoadConfig(const TMemIniFile &F) override
    {
        _EnableFlagsHF = ReadByte(F, FName, "EnableFlagsHF", _EnableFlagsHF);
        Value = ReadByte(F, FName, "Value", Value);
    }
    // Only this page's own bits count; foreign bits set in the shared byte still give 0.
    int GetState() const override { return (_EnableFlagsHF & OwnHFBits()) ? 1 : 0; }
    void SwitchState(int state) override
    {
        // 128 clears every bit of the shared byte, and 129 replaces it with only this page's bits,
        // dropping foreign ones; any other state leaves the byte as it is.
        if (state == 128)
            _EnableFlagsHF = 0;
        else if (state == 129)
            _EnableFlagsHF = OwnHFBits();
    }
    void PrepareTransmit(QStringList &commands) const override
    {
        // The code followed by Value as two hex digits, e.g. code "0421" with Value 5 gives
        // "042105". The ZENTA-only command is added just for a ZENTA reader type, and the
        // shared-byte write always comes last.
        commands.append(FCode + QString::asprintf("%02X", Value));
        if (IsZentaModel(ReaderType))
            commands.append(FZentaCode + QString::asprintf("%02X", Value));
        AppendSharedHFWrite(commands, _EnableFlagsHF);
    }
    void PrepareReceive(QStringList &commands) const override
    {
        commands.append(FCode);
        if (IsZentaModel(ReaderType))
            commands.append(FZentaCode);
        AppendSharedHFRead(commands);
    }

protected:
    void Receive(int cmd, const QString &, const uint8_t *buf, int buflen) override
    {
        // A reply the shared-byte helper takes is consumed here and never reaches Value.
        if (ReceiveSharedHF(cmd, buf, buflen))
            return;
        // Only the low 12 bits of cmd are compared with FCode read as hex, so bits above them do
        // not prevent a match. An empty reply leaves Value unchanged, and only its first byte is
        // used.
        if ((cmd & 0xFFF) == FCode.toInt(nullptr, 16) && buflen > 0)
            Value = buf[0];
    }

private:
    QString FName, FCode, FZentaCode;
};

// A page without an on/off switch.
class TNoSwitchModel : public TConfigModel {
public:
    uint8_t Value = 7;
    QString ComponentName() const override { return QStringLiteral("FrameNoSwitch"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TNoSwitchModel>(*this); }
    // Resets to the same 7 the field starts with, so a fresh page and a re-initialised one agree.
    void InitConfig(bool) override { Value = 7; }
    void SaveConfig(TMemIniFile &F) const override { F.WriteInteger(ComponentName(), "Value", Value); }
    void LoadConfig(const TMemIniFile &F) override { Value = ReadByte(F, ComponentName(), "Value", Value); }
    QString GetReportUse() const override { return QStringLiteral("VALUE:%1").arg(Value); }
    // For example, Value 7 goes out as "050007".
    void PrepareTransmit(QStringList &commands) const override { commands << QString::asprintf("0500%02X", Value); }
    void PrepareReceive(QStringList &commands) const override { commands << QStringLiteral("0500"); }

protected:
    void Receive(int cmd, const QString &, const uint8_t *buf, int buflen) override
    {
        // Same 12-bit match as the fake HF page; an empty reply keeps Value.
        if ((cmd & 0xFFF) == 0x500 && buflen > 0)
            Value = buf[0];
    }
};

// Every field of the technologies page, one "name=value" per field.
inline QStringList LowFreqFields(const TLowFreqConfig &c)
{
    // Flag bytes are two zero-padded hex digits and the search tag four, e.g. EnableFlagsLF 5
    // gives "05". The AID is printed over the whole array, not just EMV_AIDLen bytes, so a stale
    // tail shows in a comparison.
    return {
        QStringLiteral("EnableFlagsLF=%1").arg(c.EnableFlagsLF, 2, 16, QLatin1Char('0')),
        QStringLiteral("EnableFlagsHF=%1").arg(c._EnableFlagsHF, 2, 16, QLatin1Char('0')),
        QStringLiteral("PreviousEnableFlagsLF=%1").arg(c.PreviousEnableFlagsLF, 2, 16, QLatin1Char('0')),
        QStringLiteral("PreviousEnableFlagsHF=%1").arg(c.PreviousEnableFlagsHF, 2, 16, QLatin1Char('0')),
        QStringLiteral("PreviousEnableEMVCo=%1").arg(c.PreviousEnableEMVCo),
        QStringLiteral("ConfigICLASS=%1").arg(c.ConfigICLASS, 2, 16, QLatin1Char('0')),
        QStringLiteral("ReadMode=%1").arg(c.ReadMode),
        QStringLiteral("NrOfBlocks=%1").arg(c.NrOfBlocks),
        QStringLiteral("FirstBlock=%1").arg(c.FirstBlock),
        QStringLiteral("EMV_Flags=%1").arg(c.EMV_Flags, 2, 16, QLatin1Char('0')),
        QStringLiteral("EMV_AIDLen=%1").arg(c.EMV_AIDLen),
        QStringLiteral("EMV_AID=%1").arg(BytesToHex(c.EMV_AID.data(), int(c.EMV_AID.size()))),
        QStringLiteral("EMV_FileNo=%1").arg(c.EMV_FileNo),
        QStringLiteral("EMV_RecNo=%1").arg(c.EMV_RecNo),
        QStringLiteral("EMV_MaxRecNo=%1").arg(c.EMV_MaxRecNo),
        QStringLiteral("EMV_SearchTag=%1").arg(c.EMV_SearchTag, 4, 16, QLatin1Char('0')),
    };
}

// Field sets that a reader, a file or a person can produce, for the normalisation tables.
// Each entry changes the defaults through one INI section text, so the table stays readable.
struct TLowFreqCase {
    const char *name;
    const char *ini; // "key=value" lines of section FrameLowFreq, separated by ';'
};

// Builds a "[FrameLowFreq]" header followed by each trimmed pair; an empty text gives a section
// with no keys.
inline void ApplyLowFreqIni(TLowFreqConfig &c, const QString &keys)
{
    TMemIniFile F;
    QStringList lines{QStringLiteral("[FrameLowFreq]")};
    for (const QString &kv : keys.split(';', Qt::SkipEmptyParts))
        lines << kv.trimmed();
    F.SetStrings(lines);
    c.LoadConfig(F);
}

inline const QList<TLowFreqCase> &LowFreqCases()
{
    // Built once on the first call, so the returned reference stays valid for the whole run.
    static const QList<TLowFreqCase> cases = {
        {"defaults", ""},
        {"everything on", "EnableFlagsLF=31;EnableFlagsHF=172;EMV_Flags=161;ConfigICLASS=85"},
        {"foreign LF and HF bits", "EnableFlagsLF=255;EnableFlagsHF=255"},
        {"iclass option not 0x55", "ConfigICLASS=18"},
        {"read mode out of list", "ReadMode=7;NrOfBlocks=3"},
        {"blocks above 14 in mode 2", "ReadMode=2;NrOfBlocks=20"},
        {"blocks 255", "ReadMode=1;NrOfBlocks=255"},
        {"file number above 31", "EMV_FileNo=200"},
        {"aid length above 12", "EMV_AIDLen=40;EMV_AID=A0000000031010FFEEDDCCBB"},
        {"stale aid tail", "EMV_AIDLen=2;EMV_AID=A0000000031010FFEEDDCCBB"},
        {"flags without marker", "EMV_Flags=1"},
        {"custom select, complete record", "EMV_Flags=161"},
        {"search tag 0 with tag-only bit", "EMV_Flags=167;EMV_SearchTag=0"},
        {"upper nibble garbage", "EMV_Flags=245;EMV_SearchTag=40706"},
    };
    return cases;
}
