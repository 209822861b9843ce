#pragma once
// The serial output page, widget-free half: the identification message on the reader's data
// output (command "0501"). The page of the program hands its settings on to the program-wide
// TSerialSettings whenever they change, because the ID list takes the reader's messages apart
// with them and the link wraps OSDP raw card data in them. Section "FrameSerial".
#include "link/USerialSettings.h"
#include "pages/UConfigModel.h"

// Characters the prefix and the suffix hold in the command.
constexpr int SERIAL_AFFIX_MAX = 10;

// Bits of the flag byte of "0501".
enum : uint8_t {
    SERIAL_FORMAT_VALID = 0x01, // always set
    SERIAL_DECIMAL = 0x02,
    SERIAL_ADD_SOURCE = 0x04,
    SERIAL_ADD_TYPE = 0x08,
    SERIAL_ALIGN_LEFT = 0x10,
};

class TSerialConfig : public TConfigModel {
public:
    // The page of the program: every change of its fields (defaults, a reply, a document,
    // what the controls hold) goes on to the program-wide settings.
    TSerialConfig() : TSerialConfig(true) {}
    // A page whose fields stay its own (`publish` false).
    explicit TSerialConfig(bool publish);
    // A copy (what the controls show) never publishes: it must not reach the ID list or the
    // link.
    TSerialConfig(const TSerialConfig &other);
    // The fields of `other`; whether this page publishes stays as it was.
    TSerialConfig &operator=(const TSerialConfig &other);

    TSerialSettings &Settings() { return FSettings; }
    const TSerialSettings &Settings() const { return FSettings; }
    bool Publishes() const override { return FPublish; }
    void SetPublishing(bool publish) override { FPublish = publish; }
    // Hands the fields to the program-wide settings (a page that publishes).
    void Publish() const override;

    void InitConfig(bool force) override;
    void LoadConfig(const TMemIniFile &F) override;
    QString ComponentName() const override { return QStringLiteral("FrameSerial"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TSerialConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    QList<TFieldSpec> WireFields() const override;
    QList<TCommandSpec> Commands() const override;
    void Normalize() override;

    // A prefix or suffix as the edits and the document show it (control characters by their
    // bracketed names), and back, cut to ten characters.
    static QString ToNotation(const QString &text);
    static QString FromNotation(const QString &text);
    // The byte a character goes out as: its Windows-1252 byte, else the low byte of its code.
    static uint8_t CharByte(QChar c);

    // The message layout for the preview. `mode`: 0 complete, 1 left aligned, 2 right aligned.
    struct TLayout {
        QString Prefix; // the edits' texts
        QString Suffix;
        bool AddSource = true;
        bool AddType = true;
        bool Decimal = false;
        int Mode = 0;
        int Length = 0; // bits, when aligned
    };
    static QString Preview(uint8_t readerModel, const TLayout &layout);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    static QByteArray AffixBytes(const QString &text);

    TSerialSettings FSettings;
    bool FPublish = true;
    // A reply's length bytes, taken just before their characters.
    int FPrefixLenRx = 0;
    int FSuffixLenRx = 0;
};
