#pragma once
// The dialog in which the user picks the serial port, the baud rate, the link protocol and the
// OSDP address before connecting. A new one is made for every CONNECT, and the port list
// follows adapters plugged in while it is open. On Linux and macOS a device path that the
// system does not list (a pseudo-terminal) can be typed.
#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QWidget;

// One serial port as the system reports it: the bare name (what the link opens) and a
// descriptive name for people (may be empty).
struct TComPortEntry {
    QString name;
    QString description;
};
using TComPortSource = std::function<QList<TComPortEntry>()>;

class TFormSelCom : public QDialog {
    Q_OBJECT
public:
    // `source` lists the ports; by default the ports that QSerialPortInfo reports.
    explicit TFormSelCom(QWidget *parent = nullptr, TComPortSource source = TComPortSource());
    ~TFormSelCom() override;

    void SetBaudrateEnable(bool baudena, int nrofbaudselections, const QList<int> &baudlist);
    void SetProtocolEnable(bool protena, const QStringList &protlist);
    void SetAddressEnable(bool addrena, const QStringList &addrlist);
    void SetDefaultCom(const QString &port);
    void SetDefaultBaud(int baud);
    void SetDefaultProt(int protindex);
    void SetDefaultAddr(int addr);

    QString SelectedCom() const;   // the whole entry text, descriptive name included
    int SelectedBaudrate() const;  // 0 when none
    int SelectedProtocol() const;  // -1 when none
    int SelectedAddress() const;   // 0 when none

    // Reads the system's ports into FComPortsList (bare names, sorted as text).
    void GetComPortsList();
    // Reads the ports again and refills the list when it changed (an adapter plugged in or
    // pulled), keeping what the person chose or typed. Runs every RefreshInterval ms while
    // the dialog is open.
    void RefreshPorts();
    static constexpr int RefreshInterval = 1000;
    // Whether `port` (an entry text or a typed name) names a port this system can open: a
    // device path on Linux and macOS, "COM" and a number on Windows.
    static bool IsPortName(const QString &port);
    // The first port of the system's list (sorted as text), empty when there is none.
    static QString FirstAvailablePort(TComPortSource source = TComPortSource());
    const QStringList &ComPortsList() const { return FComPortsList; }
    // The ports QSerialPortInfo reports; on Linux and macOS the bare name is the device path.
    static QList<TComPortEntry> SystemPorts();
    // A descriptive name as shown in the list: everything from "(COM" on dropped, then trimmed.
    static QString CleanDescription(const QString &description);
    // The designed height, taken at creation.
    int FormHeight() const { return FFormHeight; }

    // Enables the address choice only for a protocol whose name contains "OSDP".
    void UpdateAddressEnabling();

    QLabel *LabelPorts = nullptr;
    QComboBox *PortsComboBox = nullptr;
    QLabel *LabelBaudrate = nullptr;
    QComboBox *BaudrateComboBox = nullptr;
    QLabel *LabelProtocol = nullptr;
    QComboBox *ProtocolCombobox = nullptr;
    QLabel *LabelAddress = nullptr;
    QComboBox *AddressCombobox = nullptr;
    QWidget *PanelButtons = nullptr;
    class QPushButton *OkBtn = nullptr;
    class QPushButton *AbortBtn = nullptr;
    // Searching the ports for a reader whose settings nobody remembers.
    class QPushButton *FindBtn = nullptr;
    QWidget *PanelSearch = nullptr;
    class QProgressBar *SearchProgress = nullptr;
    class QPushButton *StopSearchBtn = nullptr;
    QLabel *LabelSearch = nullptr;

    // Searches every listed port (the chosen one first) in both protocols, at every rate of the
    // baud list and every OSDP address, until a reader answers; then chooses its settings. The
    // dialog stays usable; Stop (or closing the dialog) ends the search before the next probe.
    void FindReader();
    bool Searching() const { return FSearching; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FillPorts();
    void UpdateOkButton();
    // The port list as shown: the system's ports and the ones offered besides (a
    // pseudo-terminal in use), sorted as text.
    void SetPorts(QList<TComPortEntry> ports);
    void SetOptionalHeight(bool shown);
    // Sets the search's line and makes the dialog tall enough for all of it (a result or a
    // list of ports may take three lines or more).
    void SetSearchText(const QString &text);

    bool FBaudrateEnable = false;
    bool FProtocolEnable = false;
    bool FAddressEnable = false;
    int FFormHeight = 0;
    bool FHaveComPortsList = false;
    QStringList FComPortsList;
    QStringList FDescriptions;  // parallel to FComPortsList
    QStringList FExtraPorts;    // offered though the system does not list them
    TComPortSource FSource;
    class QTimer *FRefreshTimer = nullptr;
    bool FSearching = false;
    bool FStopSearch = false;
};
