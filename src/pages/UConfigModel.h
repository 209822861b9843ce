#pragma once
// The widget-free half of a configuration page. A model holds the page's fields and does
// everything that needs no control: defaults, replies, command lists, its INI section, the
// usage text, the on/off state and the switch. The GUI frame and the headless page of the
// command-line tool both sit on a model, so every byte that goes to or comes from the reader
// is decided here, once.
#include "pages/UMyFrame.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class TMemIniFile;

// Capacity of the decoded reply buffer that the link hands to the pages.
constexpr int ReplyBufferSize = 2048;

class TConfigModel;

// One setting of a page: where it lives in the model, its document key, what the page calls
// it, its default, which texts it takes and which values its control holds. A page declares
// its settings once in a table of these; defaults, saving, loading, the clamps of the
// normalisation and the check of a document's values all come from that table. The same
// check decides whether a document's value is usable, whether a value loaded into a page may
// be sent, and (for edits that show the value as it is stored) whether a control is red.
struct TFieldSpec {
    enum TKind {
        Integer, // a number (decimal, or hex as "$1F" / "0x1F") from Min to Max
        Hex,     // whole bytes as hex digits, at most Max bytes
        Text,    // a text of at most Max characters (a longer one is cut), as GetText/SetText store it
    };

    QString Key;
    QString Caption;
    TKind Kind = Integer;
    int Min = 0;
    int Max = 0xFF;
    // Integer: the value InitConfig gives (a Hex field starts as zeros).
    int Default = 0;
    // Integer: the values the page's control holds; Normalize clamps to them.
    int Low = INT32_MIN;
    int High = INT32_MAX;
    // Where the value lives; empty for a field described but kept by hand.
    std::function<int(const TConfigModel &)> Get;
    std::function<void(TConfigModel &, int)> Set;
    std::function<QByteArray(const TConfigModel &)> GetBytes; // every byte of the field
    std::function<void(TConfigModel &, const QByteArray &)> SetBytes; // cut or zero-filled to size
    // Text: the value as its document (and its edit) shows it, and back; SetText cuts.
    std::function<QString(const TConfigModel &)> GetText;
    std::function<void(TConfigModel &, const QString &)> SetText;
    QString DefaultText;
    // Text: the characters a document's value may hold; empty takes every character.
    std::function<bool(QChar)> TextChars;
    // Hex: a longer text is a usable value that is cut to Max bytes, not a damaged one.
    bool CutLonger = false;
    // The page's edit shows the field as typed, also a text the field cannot take (drawn red):
    // such a text is kept as it stands (see TModelPage::SaveConfig) rather than as the half
    // of it that the field holds. Set for exactly the fields of the frames' checked edits.
    bool ShownAsTyped = false;
    static TFieldSpec AsTyped(TFieldSpec f)
    {
        f.ShownAsTyped = true;
        return f;
    }
    // Whether `text`, a value this field cannot take, is kept as typed: one that fits its edit
    // (a longer one is cut to the field, as the edit cuts it).
    bool KeepsAsTyped(const QString &text) const { return ShownAsTyped && (Kind != Hex || text.size() <= 2 * Max); }

    static TFieldSpec Make(const QString &key, const QString &caption, TKind kind, int min, int max)
    {
        TFieldSpec f;
        f.Key = key;
        f.Caption = caption;
        f.Kind = kind;
        f.Min = min;
        f.Max = max;
        return f;
    }
    static TFieldSpec Byte(const QString &key, const QString &caption) { return Make(key, caption, Integer, 0, 0xFF); }
    static TFieldSpec Word(const QString &key, const QString &caption) { return Make(key, caption, Integer, 0, 0xFFFF); }
    static TFieldSpec Flag(const QString &key, const QString &caption) { return Make(key, caption, Integer, INT32_MIN, INT32_MAX); }
    static TFieldSpec HexBytes(const QString &key, const QString &caption, int bytes) { return Make(key, caption, Hex, 0, bytes); }

    // A byte or 16-bit member of model M, with its default and the range its control holds.
    template <class M, class T>
    static TFieldSpec Number(T M::*member, const QString &key, const QString &caption, int def,
                             int low = INT32_MIN, int high = INT32_MAX)
    {
        static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>, "a byte or a word");
        TFieldSpec f = sizeof(T) == 1 ? Byte(key, caption) : Word(key, caption);
        f.Default = def;
        f.Low = low;
        f.High = high;
        f.Get = [member](const TConfigModel &m) { return int(static_cast<const M &>(m).*member); };
        f.Set = [member](TConfigModel &m, int v) { static_cast<M &>(m).*member = T(v); };
        return f;
    }
    // A fixed byte array member of model M, stored as hex text of all its bytes.
    template <class M, size_t N>
    static TFieldSpec Bytes(std::array<uint8_t, N> M::*member, const QString &key, const QString &caption)
    {
        TFieldSpec f = HexBytes(key, caption, int(N));
        f.GetBytes = [member](const TConfigModel &m) {
            const auto &a = static_cast<const M &>(m).*member;
            return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(N));
        };
        f.SetBytes = [member](TConfigModel &m, const QByteArray &bytes) {
            auto &a = static_cast<M &>(m).*member;
            a.fill(0);
            std::copy_n(bytes.constData(), std::min<size_t>(N, size_t(bytes.size())), a.begin());
        };
        return f;
    }

    // A boolean member of model M, stored as 1 or 0 and read as "not 0".
    template <class M>
    static TFieldSpec Bool(bool M::*member, const QString &key, const QString &caption, bool def)
    {
        TFieldSpec f = Flag(key, caption);
        f.Default = def ? 1 : 0;
        f.Get = [member](const TConfigModel &m) { return static_cast<const M &>(m).*member ? 1 : 0; };
        f.Set = [member](TConfigModel &m, int v) { static_cast<M &>(m).*member = v != 0; };
        return f;
    }
    // A text setting of at most `maxChars` characters, kept by the page through `get` and
    // `set` (which cuts what is longer); `chars` limits the characters a document may offer.
    static TFieldSpec MakeText(const QString &key, const QString &caption, int maxChars, const QString &def,
                               std::function<QString(const TConfigModel &)> get,
                               std::function<void(TConfigModel &, const QString &)> set,
                               std::function<bool(QChar)> chars = {})
    {
        TFieldSpec f = Make(key, caption, Text, 0, maxChars);
        f.DefaultText = def;
        f.GetText = std::move(get);
        f.SetText = std::move(set);
        f.TextChars = std::move(chars);
        return f;
    }

    // Whether `text` is a value of this field; `reason` (may be null) says what is wrong.
    bool Accepts(const QString &text, QString *reason = nullptr) const;
};

// One item of a command's payload: a declared field, or literal bytes that are sent as they
// are and skipped in a reply. Items of one non-zero group are taken from a reply together or
// not at all (a length byte and its array).
struct TPayloadItem {
    TPayloadItem(const QString &key = {}, const QByteArray &literal = {}, int group = 0, int writeMax = INT32_MAX)
        : Key(key), Literal(literal), Group(group), WriteMax(writeMax)
    {
    }
    QString Key;            // a declared field; empty for a literal
    QByteArray Literal;     // the bytes of a literal
    int Group = 0;
    int WriteMax = INT32_MAX; // a number is written as at most this (the used length of an array)
};

// A reader command of a page: its code, the reader condition under which the page sends and
// reads it, and the layout of its payload. The write command is the code and the payload;
// the read command is the bare code; a reply is taken item by item only as far as it reaches.
// A command with `SharedHF` set stands for the shared 13.56 MHz byte: its write is merged
// where it stands in the list, its read comes after the page's other reads.
struct TCommandSpec {
    int Code = 0;
    std::function<bool()> When; // empty: always
    QList<TPayloadItem> Payload;
    bool SharedHF = false;
};

// One line for a message about a value a page cannot take: page, field, key, value, reason.
QString InvalidFieldText(const TInvalidField &field);

class TConfigModel {
public:
    virtual ~TConfigModel() = default;

    // Section name of the page in a configuration document ("FrameLowFreq", ...).
    virtual QString ComponentName() const = 0;
    // What the category list calls the page ("OTHER ID TYPES"); the section name for a page
    // the list does not know.
    virtual QString Caption() const;
    // A copy of the fields. A copy never publishes (see Publishes).
    virtual std::unique_ptr<TConfigModel> Clone() const = 0;

    // Whether the model hands what it holds on to program-wide state that other parts of the
    // program read (the ID list, the link): only the pages of the program do. A page that
    // takes another model's fields over (TModelPage::TakeConfig) keeps publishing.
    virtual bool Publishes() const { return false; }
    virtual void SetPublishing(bool publish) { (void)publish; }
    virtual void Publish() const {}

    // The settings of the page as its document section stores them.
    virtual QList<TFieldSpec> Fields() const { return {}; }
    std::optional<TFieldSpec> FindField(const QString &key) const;
    // Values that exist only on the wire (a flag byte composed of several settings, a length
    // byte and its array): payload items may name them like fields, but they are neither saved
    // nor loaded nor checked. Set runs in payload order, so a length is in before its array.
    virtual QList<TFieldSpec> WireFields() const { return {}; }
    // A declared field or, failing that, a wire field.
    std::optional<TFieldSpec> FindPayloadField(const QString &key) const;

    // The values of the page's section in `F` that its fields cannot take (only the keys the
    // page knows; what is missing is no error). A read sees the first of two equal keys, so
    // only that one is checked.
    virtual QList<TInvalidField> CheckConfig(const TMemIniFile &F) const;
    // The values the page took from a document without a check (LoadConfig keeps the field
    // as it was for them) and that nothing has replaced since: the page holds something other
    // than what its document says, and must not send it.
    virtual QList<TInvalidField> InvalidFields() const;
    // Notes which of the page's keys in `F` were unusable (and forgets those that are usable
    // now); called after LoadConfig.
    virtual void NoteLoadedValues(const TMemIniFile &F);
    // Every field holds a value of its own again (defaults, or what the controls show).
    virtual void ForgetInvalidValues() { FInvalid.clear(); }
    // The same, except for the fields named in `keep`.
    void ForgetInvalidValuesExcept(const QStringList &keep)
    {
        for (auto it = FInvalid.begin(); it != FInvalid.end();)
            it = keep.contains(it.key()) ? std::next(it) : FInvalid.erase(it);
    }
    // The unusable text the last load offered for field `key` (see InvalidFields), if any.
    std::optional<QString> InvalidValue(const QString &key) const
    {
        const auto it = FInvalid.constFind(key);
        return it == FInvalid.constEnd() ? std::nullopt : std::optional<QString>(it.value());
    }
    // Whether field `key` goes into the page's write commands for the connected reader: the
    // commands change when the field does (a field of another reader type's command, or of a
    // command that is not sent, does not). True for a key the page does not declare.
    bool SendsField(const QString &key) const;
    // An entry for a value of field `key` that this page cannot take.
    TInvalidField Invalid(const QString &key, const QString &value, const QString &reason) const;

    // Every field back to its default. By default the declared fields.
    virtual void InitConfig(bool force) { (void)force; InitFields(); }

    // What showing the fields in the controls and reading them back would make of them: flag
    // bytes keep only this page's bits, values are held to the ranges and item lists of their
    // controls. The headless page runs it where the frame would run Controls2Config, so both
    // send the same bytes for the same document.
    virtual void Normalize() { ClampFields(); }

    // Writes every field under ComponentName(). Fields only; the caller has already taken
    // the controls into the fields. By default the declared fields, in their order.
    virtual void SaveConfig(TMemIniFile &F) const { SaveFields(F); }
    // Reads every key of the section; a missing or unusable value keeps the current field.
    // By default the declared fields.
    virtual void LoadConfig(const TMemIniFile &F) { LoadFields(F); }

    // The declared fields (those that say where they live): defaults, into and out of the
    // page's section, held to the ranges of their controls.
    void InitFields();
    void SaveFields(TMemIniFile &F) const;
    void LoadFields(const TMemIniFile &F);
    void ClampFields();

    // Usage text "key:value;..." as the controls would show the fields; empty for nothing.
    virtual QString GetReportUse() const { return QString(); }
    // -1 without an on/off switch, else 0 (off) / 1 (on), as the controls would show the fields.
    virtual int GetState() const { return -1; }
    bool HasSwitch() const { return GetState() >= 0; }
    // 128 switches the page's technology off, 129 on. Changes the fields only; the callers
    // (frame, headless page) take the controls in before and show the fields after.
    virtual void SwitchState(int state) { (void)state; }

    // A reply line of the reader (see IMyFrame::OnReceive). Lines without a code and replies
    // that report a refused or failed command (status 5 or 6) carry no configuration data and
    // are dropped here; everything else reaches Receive() with a buffer length held to 0..2048.
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen);

    // By default the declared commands (Commands()).
    virtual void PrepareTransmit(QStringList &commands) const { AppendWrites(commands); }
    virtual void PrepareReceive(QStringList &commands) const { AppendReads(commands); }

    // The page's reader commands, in the order it writes them.
    virtual QList<TCommandSpec> Commands() const { return {}; }
    // The write commands whose condition holds, in declared order.
    void AppendWrites(QStringList &commands) const;
    // The read commands whose condition holds, the shared byte's last.
    void AppendReads(QStringList &commands) const;

    // Status nibble of a reply code (bits 12 to 15).
    static int ReplyStatus(int cmd) { return cmd < 0 ? -1 : (cmd >> 12) & 0xF; }
    // Whether a reply of this code may change configuration fields.
    static bool IsDataReply(int cmd);

protected:
    // `cmd` is the full code (status included) of a reply that IsDataReply accepted. By
    // default the declared commands take it.
    virtual void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
    {
        (void)args;
        ReceiveDeclared(cmd, buf, buflen);
    }
    // A reply to a declared command into its fields, as far as it reaches; false when no
    // declared command has the code (the shared byte is the model's own business).
    bool ReceiveDeclared(int cmd, const uint8_t *buf, int buflen);
    // The shared byte's write and read; nothing for a page that owns none of it.
    virtual void AppendSharedWrite(QStringList &commands) const { (void)commands; }
    virtual void AppendSharedRead(QStringList &commands) const { (void)commands; }

    // INI helpers shared by the pages. A value that is missing, not a number or outside the
    // field's range keeps the current value, so a hand-edited file never wraps a number around.
    static uint8_t ReadByte(const TMemIniFile &F, const QString &section, const QString &key, uint8_t current);
    static uint16_t ReadWord(const TMemIniFile &F, const QString &section, const QString &key, uint16_t current);
    static bool ReadFlag(const TMemIniFile &F, const QString &section, const QString &key, bool current);
    // A hex text key into a fixed byte field: when the key exists the field is cleared and
    // filled from the text, cut to `capacity` bytes; returns the number of bytes taken, or -1
    // when the key is missing (the field is then untouched).
    static int ReadHexBytes(const TMemIniFile &F, const QString &section, const QString &key, uint8_t *out,
                            int capacity);

private:
    // Key -> the unusable text that the last load offered for it.
    QMap<QString, QString> FInvalid;
};

// A model that owns bits of the 13.56 MHz enable byte, the payload of command "0420" that five
// pages share. Each such page keeps the whole byte in `_EnableFlagsHF` but only ever sets its
// own bits; the command lists carry "0420" once.
class TSharedHFModel : public TConfigModel {
public:
    explicit TSharedHFModel(uint8_t ownBits) : FOwnHFBits(ownBits) {}

    uint8_t _EnableFlagsHF = 0;

    uint8_t OwnHFBits() const { return FOwnHFBits; }

    // Appends "0420" unless the list already holds a command that starts with it.
    static void AppendSharedHFRead(QStringList &commands);
    // Removes the first "0420.." of the list and appends "0420XX" with its byte (0 when the
    // two digits after the code are not hex) OR `flags`: the last owning page in page order
    // leaves one command with the bits of all of them.
    static void AppendSharedHFWrite(QStringList &commands, uint8_t flags);

protected:
    void AppendSharedWrite(QStringList &commands) const override { AppendSharedHFWrite(commands, _EnableFlagsHF); }
    void AppendSharedRead(QStringList &commands) const override { AppendSharedHFRead(commands); }
    // Stores the first byte of a 0x420 reply whole; returns whether the reply was 0x420.
    bool ReceiveSharedHF(int cmd, const uint8_t *buf, int buflen);
    // Keeps only this page's bits, as Controls2Config rebuilds them from the check boxes.
    void NormalizeSharedHF() { _EnableFlagsHF &= FOwnHFBits; }

private:
    uint8_t FOwnHFBits;
};
