#include "pages/UConfigModel.h"

#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>
#include <cstring>

bool TConfigModel::IsDataReply(int cmd)
{
    if (cmd < 0)
        return false;
    // A refused (5) or failed (6) command answers with an error, not with settings. The user
    // may skip such a command and let the read go on; its reply must not land in the fields.
    int status = ReplyStatus(cmd);
    return status != 5 && status != 6;
}

void TConfigModel::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    if (!IsDataReply(cmd))
        return;
    static const uint8_t empty[1] = {0};
    if (!buf || buflen < 0)
        buflen = 0;
    buflen = std::min(buflen, ReplyBufferSize);
    Receive(cmd, args, buf ? buf : empty, buflen);
}

uint8_t TConfigModel::ReadByte(const TMemIniFile &F, const QString &section, const QString &key, uint8_t current)
{
    int v = F.ReadInteger(section, key, current);
    return (v >= 0 && v <= 0xFF) ? uint8_t(v) : current;
}

uint16_t TConfigModel::ReadWord(const TMemIniFile &F, const QString &section, const QString &key, uint16_t current)
{
    int v = F.ReadInteger(section, key, current);
    return (v >= 0 && v <= 0xFFFF) ? uint16_t(v) : current;
}

bool TConfigModel::ReadFlag(const TMemIniFile &F, const QString &section, const QString &key, bool current)
{
    return F.ReadBool(section, key, current);
}

int TConfigModel::ReadHexBytes(const TMemIniFile &F, const QString &section, const QString &key, uint8_t *out,
                               int capacity)
{
    if (!F.ValueExists(section, key))
        return -1;
    std::memset(out, 0, size_t(capacity));
    return HexToBytes(F.ReadString(section, key, QString()), out, capacity);
}

void TSharedHFModel::AppendSharedHFRead(QStringList &commands)
{
    if (FindCommand(QStringLiteral("0420"), commands) < 0)
        commands.append(QStringLiteral("0420"));
}

void TSharedHFModel::AppendSharedHFWrite(QStringList &commands, uint8_t flags)
{
    int merged = flags;
    int i = FindCommand(QStringLiteral("0420"), commands);
    if (i >= 0) {
        const QString digits = commands[i].mid(4, 2);
        bool ok = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
                  });
        if (ok)
            merged |= digits.toInt(nullptr, 16);
        commands.removeAt(i);
    }
    commands.append(QStringLiteral("0420%1").arg(merged, 2, 16, QLatin1Char('0')).toUpper());
}

bool TSharedHFModel::ReceiveSharedHF(int cmd, const uint8_t *buf, int buflen)
{
    if ((cmd & 0xFFF) != 0x420)
        return false;
    if (buflen > 0)
        _EnableFlagsHF = buf[0];
    return true;
}
