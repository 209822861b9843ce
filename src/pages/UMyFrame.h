#pragma once
// The contract between the main window (and the command-line tool) and every configuration
// page. The main window drives pages only through this interface.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TMemIniFile;
class IMyFrame;
class TConfigModel;

// A value a page holds (or a document offers) that the page cannot take as it stands.
struct TInvalidField {
    QString Page;    // the page's caption ("OTHER ID TYPES")
    QString Section; // its section in a document ("FrameLowFreq")
    QString Key;     // the document key ("EMV_AID")
    QString Field;   // what the page calls the field ("AID")
    QString Value;   // the text as it stands
    QString Reason;  // what is wrong with it

    bool operator==(const TInvalidField &o) const
    {
        return Page == o.Page && Section == o.Section && Key == o.Key && Field == o.Field && Value == o.Value &&
               Reason == o.Reason;
    }
};

// The change handler the main window gives each page; the page passes itself as sender.
using TNotifyEvent = std::function<void(IMyFrame *sender)>;

class IMyFrame {
public:
    virtual ~IMyFrame() = default;

    virtual void SetOnUpdateUI(TNotifyEvent handler) = 0;
    virtual TNotifyEvent GetOnUpdateUI() const = 0;
    virtual void InitConfig(bool force) = 0;
    virtual void Config2Controls() = 0;
    virtual void Controls2Config() = 0;
    virtual void SaveConfig(TMemIniFile &F) = 0;
    virtual void LoadConfig(TMemIniFile &F) = 0;
    virtual QString GetReportUse() = 0;
    virtual int GetState() = 0;
    virtual void SetState(int state) = 0;
    // A reply line: code (-1 when the line does not start with four hex digits), the text after
    // the code, that text decoded two hex digits per byte (at most 2048 bytes) and the byte count.
    virtual void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen) = 0;
    virtual void PrepareTransmit(QStringList &commands) = 0;
    virtual void PrepareReceive(QStringList &commands) = 0;

    // The section name of the page in a configuration document ("FrameLowFreq", ...).
    virtual QString ComponentName() const = 0;

    // Values in the page's section of `F` that the page cannot take; a document holding one
    // is damaged and is not opened.
    virtual QList<TInvalidField> CheckConfig(const TMemIniFile &F) { (void)F; return {}; }
    // Values the page holds that it cannot send as they stand: what a control shows (drawn
    // red) and what a document offered that the fields could not take. A send refuses while
    // any page has one. Run after Controls2Config.
    virtual QList<TInvalidField> InvalidFields() { return {}; }

    // The page's configuration (its fields, not what the controls show); null for a page that
    // keeps none. A flow may work on a copy of it (a read) and hand the copy back.
    virtual const TConfigModel *PageConfig() const { return nullptr; }
    // Takes the fields of `config` (a model of the page's own kind, a copy of PageConfig())
    // over. The controls follow with Config2Controls.
    virtual void TakeConfig(const TConfigModel &config) { (void)config; }
};
