/*
 * Implements the table-driven part of the page models: each TFieldSpec checks document text, and
 * the same table gives defaults, INI saving and loading, clamping, write and read commands, and
 * the decoding of replies. ItemWidth lays out each command's payload, so AppendWrites and
 * ReceiveDeclared use the same byte offsets. After a load, NoteLoadedValues records unusable
 * document values in FInvalid, and InvalidFields reports them later with fresh reasons.
 * TSharedHFModel merges the 0420 command so that one copy carries the bits of every owning page.
 */
#include "pages/UConfigModel.h"

#include "pages/UPageRegistry.h"
#include "util/UAscii.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>
#include <cstring>

bool TFieldSpec::Accepts(const QString &text, QString *reason) const
{
    QString why;
    if (Kind == Integer) {
        // Reading takes every character up to the blank as a blank around the number, as the
        // original platform did; a document the tool wrote has at most blanks and tabs there,
        // and anything else is what random bytes look like.
        int value = 0;
        // Tab is the only control character allowed; any other character below 0x20 makes the text
        // "not a number", even where ParseInteger would accept it.
        const bool controls = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() < 0x20 && c != QLatin1Char('\t');
        });
        if (controls || !TMemIniFile::ParseInteger(text, value))
            why = QStringLiteral("not a number");
        else if (value < Min || value > Max)
            why = QStringLiteral("not a number from %1 to %2").arg(Min).arg(Max);
    } else if (Kind == Text) {
        // A longer text is cut when it is taken; only a character the field cannot hold is wrong.
        if (TextChars && !std::all_of(text.cbegin(), text.cend(), TextChars))
            why = QStringLiteral("a character this field does not take");
    } else {
        // Exactly what the page writes: hex digits, two for every byte. HexToBytes would take
        // a half byte or a stray letter as some byte the user never meant.
        if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return HexDigit(c) >= 0; }))
            why = QStringLiteral("not hexadecimal");
        else if (text.size() % 2 != 0)
            why = QStringLiteral("an odd number of hex digits (whole bytes only)");
        else if (text.size() > 2 * Max && !CutLonger)
            why = QStringLiteral("more than %1 bytes").arg(Max);
    }
    // The reason is always written, so a caller's earlier text is replaced with an empty one when
    // the text is accepted.
    if (reason)
        *reason = why;
    return why.isEmpty();
}

QString InvalidFieldText(const TInvalidField &f)
{
    // The value came from a file: shown short, with control characters by their names and
    // nothing a terminal or a message box would take for something else.
    QString value = CtrlToNames(f.Value.left(40));
    // DEL and the range 0x80 to 0x9F become '?'.
    for (QChar &c : value)
        if (c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() <= 0x9F))
            c = QLatin1Char('?');
    // The check uses the full length: a 40-character value gets no "...", while a 41-character
    // value is cut to 40 and gets it.
    if (f.Value.size() > 40)
        value += QStringLiteral("...");
    return QStringLiteral("page %1, field \"%2\" (%3=%4): %5").arg(f.Page, f.Field, f.Key, value, f.Reason);
}

QString TConfigModel::Caption() const
{
    const TPageInfo *info = FindPageInfo(ComponentName());
    // FindPageInfo returning null means the page is not in the registry, so the section name is
    // used as the caption.
    return info ? info->Caption : ComponentName();
}

std::optional<TFieldSpec> TConfigModel::FindField(const QString &key) const
{
    // Keys are matched without regard to case, and the first declared match wins.
    for (const TFieldSpec &f : Fields())
        if (f.Key.compare(key, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

std::optional<TFieldSpec> TConfigModel::FindPayloadField(const QString &key) const
{
    // A declared field hides a wire field with the same key.
    if (std::optional<TFieldSpec> f = FindField(key))
        return f;
    for (const TFieldSpec &f : WireFields())
        if (f.Key.compare(key, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

TInvalidField TConfigModel::Invalid(const QString &key, const QString &value, const QString &reason) const
{
    const std::optional<TFieldSpec> f = FindField(key);
    // For an undeclared key, the key also stands in for the caption.
    return {Caption(), ComponentName(), f ? f->Key : key, f ? f->Caption : key, value, reason};
}

bool TConfigModel::SendsField(const QString &key) const
{
    const std::optional<TFieldSpec> f = FindField(key);
    if (!f)
        return true;
    // The page's commands with the field at two different values.
    auto commandsWith = [&](int variant) {
        // Each variant is built on a clone, so this model's fields stay as they are.
        std::unique_ptr<TConfigModel> copy = Clone();
        // Variant values: a Byte field gives 0 and 255, a Flag field (Min INT32_MIN, Max
        // INT32_MAX) gives 0 and 1, and a 16-byte Hex field gives sixteen 0x5A bytes and sixteen
        // 0xA5 bytes. A field with no setter returns "0" and "1", which always differ, so it
        // counts as sent.
        if (f->Set)
            f->Set(*copy, variant ? (f->Max == INT32_MAX ? 1 : f->Max) : (f->Min == INT32_MIN ? 0 : f->Min));
        else if (f->SetBytes)
            f->SetBytes(*copy, QByteArray(std::max(f->Max, 1), variant ? char(0xA5) : char(0x5A)));
        else if (f->SetText)
            f->SetText(*copy, variant ? QStringLiteral("1") : QStringLiteral("0"));
        else
            return QStringList{QString::number(variant)};
        QStringList commands;
        copy->PrepareTransmit(commands);
        return commands;
    };
    return commandsWith(0) != commandsWith(1);
}

QList<TInvalidField> TConfigModel::CheckConfig(const TMemIniFile &F) const
{
    QList<TInvalidField> invalid;
    const QString section = ComponentName();
    for (const TFieldSpec &f : Fields()) {
        // Only keys present in the document are checked; a missing key is no error.
        if (!F.ValueExists(section, f.Key))
            continue;
        const QString text = F.ReadString(section, f.Key, QString());
        QString reason;
        if (!f.Accepts(text, &reason))
            invalid.append(Invalid(f.Key, text, reason));
    }
    return invalid;
}

void TConfigModel::NoteLoadedValues(const TMemIniFile &F)
{
    const QString section = ComponentName();
    for (const TFieldSpec &f : Fields())
        if (F.ValueExists(section, f.Key))
            FInvalid.remove(f.Key);
    for (const TInvalidField &i : CheckConfig(F))
        FInvalid.insert(i.Key, i.Value);
}

QList<TInvalidField> TConfigModel::InvalidFields() const
{
    QList<TInvalidField> invalid;
    // Walks the declared fields rather than FInvalid, so results come in declared order, and
    // entries for keys no longer declared are not reported.
    for (const TFieldSpec &f : Fields()) {
        const auto it = FInvalid.constFind(f.Key);
        if (it == FInvalid.constEnd())
            continue;
        QString reason;
        // The reason is worked out again from the current spec; FInvalid stores only the text.
        f.Accepts(it.value(), &reason);
        invalid.append(Invalid(f.Key, it.value(), reason));
    }
    return invalid;
}

void TConfigModel::InitFields()
{
    for (const TFieldSpec &f : Fields()) {
        // Each setter the field has is run. A Hex field gets an empty array, which the Bytes()
        // setter turns into all zeros.
        if (f.Set)
            f.Set(*this, f.Default);
        if (f.SetBytes)
            f.SetBytes(*this, QByteArray());
        if (f.SetText)
            f.SetText(*this, f.DefaultText);
    }
}

void TConfigModel::SaveFields(TMemIniFile &F) const
{
    const QString s = ComponentName();
    for (const TFieldSpec &f : Fields()) {
        // Get takes precedence over GetBytes, which takes precedence over GetText. A field with
        // none of these is not written.
        if (f.Get)
            F.WriteInteger(s, f.Key, f.Get(*this));
        else if (f.GetBytes) {
            const QByteArray bytes = f.GetBytes(*this);
            F.WriteString(s, f.Key, BytesToHex(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())));
        } else if (f.GetText) {
            F.WriteString(s, f.Key, f.GetText(*this));
        }
    }
}

void TConfigModel::LoadFields(const TMemIniFile &F)
{
    const QString s = ComponentName();
    for (const TFieldSpec &f : Fields()) {
        if (f.Set) {
            // A value that is not a number or does not fit the field keeps the current value,
            // so a hand-edited file never wraps a number around.
            int v = 0;
            // The key must exist and parse, and the value must lie within Min..Max. Otherwise the
            // field keeps its value: for example, 300 for a Byte field.
            if (F.ValueExists(s, f.Key) && TMemIniFile::ParseInteger(F.ReadString(s, f.Key, QString()), v) &&
                v >= f.Min && v <= f.Max)
                f.Set(*this, v);
        } else if (f.SetBytes && F.ValueExists(s, f.Key)) {
            // A longer hex text is cut to the field; a shorter one leaves the rest zero.
            f.SetBytes(*this, HexToBytes(F.ReadString(s, f.Key, QString())).left(f.Max));
        } else if (f.SetText && F.ValueExists(s, f.Key)) {
            const QString text = F.ReadString(s, f.Key, QString());
            // Text that Accepts rejects leaves the field as it was.
            if (f.Accepts(text))
                f.SetText(*this, text);
        }
    }
}

void TConfigModel::ClampFields()
{
    for (const TFieldSpec &f : Fields())
        if (f.Get && f.Set && (f.Low > f.Min || f.High < f.Max))
            f.Set(*this, std::clamp(f.Get(*this), std::max(f.Low, f.Min), std::min(f.High, f.Max)));
}

namespace {

// Bytes an item takes in a payload.
int ItemWidth(const TPayloadItem &item, const std::optional<TFieldSpec> &field)
{
    if (item.Key.isEmpty())
        return int(item.Literal.size());
    // An undeclared key takes no bytes, in writes and in reply layout alike.
    if (!field)
        return 0;
    if (field->Kind == TFieldSpec::Hex)
        return field->Max;
    // An Integer field is two bytes when Max is above 0xFF. This covers Word fields and also
    // Flag/Bool fields (Max INT32_MAX); a Byte field is one byte.
    return field->Max > 0xFF ? 2 : 1;
}

} // namespace

void TConfigModel::AppendWrites(QStringList &commands) const
{
    for (const TCommandSpec &c : Commands()) {
        if (c.When && !c.When())
            continue;
        // The shared byte is merged at its place in the declared order.
        if (c.SharedHF) {
            AppendSharedWrite(commands);
            continue;
        }
        // The code is four upper-case hex digits; for example, 0x421 becomes "0421".
        QString text = QString::asprintf("%04X", c.Code);
        for (const TPayloadItem &item : c.Payload) {
            if (item.Key.isEmpty()) {
                text += BytesToHex(reinterpret_cast<const uint8_t *>(item.Literal.constData()), int(item.Literal.size()));
                continue;
            }
            const std::optional<TFieldSpec> f = FindPayloadField(item.Key);
            if (!f)
                continue;
            // Byte fields are written in full, and WriteMax does not apply to them.
            if (f->GetBytes) {
                const QByteArray bytes = f->GetBytes(*this);
                text += BytesToHex(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
            } else if (f->Get) {
                // WriteMax caps the number (for example, a length byte), then the value is masked
                // to its width: a Word 0x1234 gives "1234" and a Byte 0x1F gives "1F".
                const int v = std::min(f->Get(*this), item.WriteMax);
                text += ItemWidth(item, f) == 2 ? QString::asprintf("%04X", v & 0xFFFF) : QString::asprintf("%02X", v & 0xFF);
            }
        }
        commands.append(text);
    }
}

void TConfigModel::AppendReads(QStringList &commands) const
{
    // The shared read is added once, after all other reads, however many SharedHF entries pass
    // their condition.
    bool shared = false;
    for (const TCommandSpec &c : Commands()) {
        if (c.When && !c.When())
            continue;
        if (c.SharedHF)
            shared = true;
        else
            commands.append(QString::asprintf("%04X", c.Code));
    }
    if (shared)
        AppendSharedRead(commands);
}

bool TConfigModel::ReceiveDeclared(int cmd, const uint8_t *buf, int buflen)
{
    const QList<TCommandSpec> commands = Commands();
    // A reply code carries the status nibble in bits 12 to 15, so only the low 12 bits are
    // compared: reply 0x1421 matches command 0x421. SharedHF entries are left to the model.
    const auto c = std::find_if(commands.cbegin(), commands.cend(),
                                [cmd](const TCommandSpec &c) { return !c.SharedHF && c.Code == (cmd & 0xFFF); });
    if (c == commands.cend())
        return false;
    // Where every item starts, and where each group ends: a group is taken only whole.
    QList<std::optional<TFieldSpec>> fields;
    QList<int> offsets;
    QMap<int, int> groupEnd;
    int offset = 0;
    // The first pass lays items out exactly as AppendWrites does. Literals advance the offset by
    // their length. Each group's end is set by its last item.
    for (const TPayloadItem &item : c->Payload) {
        fields.append(item.Key.isEmpty() ? std::nullopt : FindPayloadField(item.Key));
        offsets.append(offset);
        offset += ItemWidth(item, fields.last());
        if (item.Group)
            groupEnd[item.Group] = offset;
    }
    for (int i = 0; i < c->Payload.size(); ++i) {
        const TPayloadItem &item = c->Payload[i];
        const std::optional<TFieldSpec> &f = fields[i];
        // Literals and undeclared keys take no field.
        if (!f)
            continue;
        const int at = offsets[i];
        const int width = ItemWidth(item, f);
        // A grouped item needs the whole group. For example, a length byte at 0 and a 16-byte
        // array at 1 in group 1 end at 17, so a 10-byte reply sets neither of them.
        if (buflen < (item.Group ? groupEnd[item.Group] : at + width))
            continue;
        // Two-byte numbers are big-endian: bytes 0x12 0x34 give 0x1234.
        if (f->SetBytes)
            f->SetBytes(*this, QByteArray(reinterpret_cast<const char *>(buf + at), width));
        else if (f->Set)
            f->Set(*this, width == 2 ? (buf[at] << 8 | buf[at + 1]) : buf[at]);
    }
    // True whenever the code is declared, even if the reply was too short for any field.
    return true;
}

bool TConfigModel::IsDataReply(int cmd)
{
    // A negative code marks a line without a code.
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
    // Receive always gets a readable pointer: a null buffer is replaced by this one and its length
    // is treated as zero.
    static const uint8_t empty[1] = {0};
    if (!buf || buflen < 0)
        buflen = 0;
    // The length is capped at ReplyBufferSize (2048).
    buflen = std::min(buflen, ReplyBufferSize);
    Receive(cmd, args, buf ? buf : empty, buflen);
}

uint8_t TConfigModel::ReadByte(const TMemIniFile &F, const QString &section, const QString &key, uint8_t current)
{
    int v = F.ReadInteger(section, key, current);
    // A value outside the byte's range, such as 256 or -1, keeps the current value.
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
    // The whole capacity is cleared first, so a shorter text leaves the remaining bytes zero.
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
    // Example: the list holds "042001" from an earlier page and this page's byte is 0x04. That
    // entry is removed and "042005" is appended. If the two digits are not hex, only this page's
    // byte is used.
    int merged = flags;
    int i = FindCommand(QStringLiteral("0420"), commands);
    if (i >= 0) {
        const QString digits = commands[i].mid(4, 2);
        bool ok = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
                  });
        if (ok)
            merged |= digits.toInt(nullptr, 16);
        // Removing the old entry and appending moves the merged command to the end of the list.
        commands.removeAt(i);
    }
    commands.append(QStringLiteral("0420%1").arg(merged, 2, 16, QLatin1Char('0')).toUpper());
}

bool TSharedHFModel::ReceiveSharedHF(int cmd, const uint8_t *buf, int buflen)
{
    // The status nibble is ignored, as in ReceiveDeclared.
    if ((cmd & 0xFFF) != 0x420)
        return false;
    // An empty reply leaves the byte unchanged but still counts as the shared reply.
    if (buflen > 0)
        _EnableFlagsHF = buf[0];
    return true;
}
