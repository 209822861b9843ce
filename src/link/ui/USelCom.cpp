#include "link/ui/USelCom.h"

#include "link/UComm.h"
#include "link/UDiscovery.h"
#include "util/UTools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// What the dialog loses when an optional choice is switched off.
constexpr int kOptionalHeight = 65;

QComboBox *makeCombo(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    c->setMinimumWidth(340);
    return c;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

QList<TComPortEntry> TFormSelCom::SystemPorts()
{
    QList<TComPortEntry> list;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        const QString name = info.portName();        // "COM5"
#else
        const QString name = info.systemLocation();  // "/dev/ttyUSB0": what the link opens
#endif
        if (!name.isEmpty())
            list.append({name, info.description()});
    }
    return list;
}

bool TFormSelCom::IsPortName(const QString &port)
{
    const QString name = TCommLink::PortNameOf(port);
#ifdef Q_OS_WIN
    return !name.isEmpty();
#else
    // "COM1" means nothing here; the link would only fail to open it.
    return !name.isEmpty() && !name.startsWith(QLatin1String("COM"));
#endif
}

QString TFormSelCom::FirstAvailablePort(TComPortSource source)
{
    QList<TComPortEntry> ports = source ? source() : SystemPorts();
    QStringList names;
    for (const auto &p : ports)
        if (IsPortName(p.name))
            names << p.name;
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names.value(0);
}

QString TFormSelCom::CleanDescription(const QString &description)
{
    QString d = description;
    const int cut = d.indexOf(QLatin1String("(COM"));
    if (cut >= 0)
        d.truncate(cut);
    return d.trimmed();
}

TFormSelCom::TFormSelCom(QWidget *parent, TComPortSource source)
    : QDialog(parent), FSource(source ? std::move(source) : TComPortSource(&TFormSelCom::SystemPorts))
{
    setObjectName(QStringLiteral("FormSelCom"));
    setWindowTitle(QStringLiteral("Select Port"));
    setModal(true);

    LabelPorts = makeLabel(QStringLiteral("LabelPorts"), QStringLiteral("Please select the communication port:"), this);
    PortsComboBox = makeCombo(QStringLiteral("PortsComboBox"), this);
#ifndef Q_OS_WIN
    // Ports the system does not list (a pseudo-terminal, a device with a name of its own) can
    // be typed. A typed name is not added to the list.
    PortsComboBox->setEditable(true);
    PortsComboBox->setInsertPolicy(QComboBox::NoInsert);
    PortsComboBox->lineEdit()->setPlaceholderText(QStringLiteral("Type a path, e.g. /dev/ttyUSB0"));
    connect(PortsComboBox, &QComboBox::editTextChanged, this, &TFormSelCom::UpdateOkButton);
#endif
    LabelBaudrate = makeLabel(QStringLiteral("LabelBaudrate"), QStringLiteral("Baudrate:"), this);
    BaudrateComboBox = makeCombo(QStringLiteral("BaudrateComboBox"), this);
    LabelProtocol = makeLabel(QStringLiteral("LabelProtocol"), QStringLiteral("Communication protocol:"), this);
    ProtocolCombobox = makeCombo(QStringLiteral("ProtocolCombobox"), this);
    LabelAddress = makeLabel(QStringLiteral("LabelAddress"), QStringLiteral("Device address:"), this);
    AddressCombobox = makeCombo(QStringLiteral("AddressCombobox"), this);
    AddressCombobox->setMaxVisibleItems(16);
    // The Fusion style opens a list over its box as tall as the screen allows and ignores the
    // number of visible entries; as a drop-down below the box the lists keep to it (127
    // addresses would cover the screen otherwise).
    for (QComboBox *c : {PortsComboBox, BaudrateComboBox, ProtocolCombobox, AddressCombobox})
        c->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    OkBtn = new QPushButton(QStringLiteral("OK"), PanelButtons);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    AbortBtn = new QPushButton(QStringLiteral("Cancel"), PanelButtons);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setAutoDefault(false);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);
    FindBtn = new QPushButton(QStringLiteral("Find reader"), PanelButtons);
    FindBtn->setObjectName(QStringLiteral("FindBtn"));
    FindBtn->setAutoDefault(false);
    FindBtn->setToolTip(QStringLiteral("Search the ports for a reader at any baud rate, protocol and OSDP address"));
    connect(FindBtn, &QPushButton::clicked, this, &TFormSelCom::FindReader);
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addWidget(FindBtn);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(AbortBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 12);
    layout->setSpacing(0);
    // Every choice is a row of the same height, so switching one off takes exactly that
    // height out of the dialog.
    const std::pair<QLabel *, QComboBox *> rows[] = {{LabelPorts, PortsComboBox},
                                                     {LabelBaudrate, BaudrateComboBox},
                                                     {LabelProtocol, ProtocolCombobox},
                                                     {LabelAddress, AddressCombobox}};
    for (const auto &[label, combo] : rows) {
        auto *row = new QWidget(this);
        row->setFixedHeight(kOptionalHeight);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(4);
        label->setParent(row);
        combo->setParent(row);
        rowLayout->addWidget(label);
        rowLayout->addWidget(combo);
        rowLayout->addStretch(1);
        layout->addWidget(row);
    }
    // The search's row keeps its height when idle, so the dialog does not jump when it starts.
    PanelSearch = new QWidget(this);
    PanelSearch->setObjectName(QStringLiteral("PanelSearch"));
    SearchProgress = new QProgressBar(PanelSearch);
    SearchProgress->setObjectName(QStringLiteral("SearchProgress"));
    SearchProgress->setTextVisible(false);
    SearchProgress->setFixedHeight(12);
    StopSearchBtn = new QPushButton(QStringLiteral("Stop"), PanelSearch);
    StopSearchBtn->setObjectName(QStringLiteral("StopSearchBtn"));
    StopSearchBtn->setAutoDefault(false);
    connect(StopSearchBtn, &QPushButton::clicked, this, [this] { FStopSearch = true; });
    LabelSearch = makeLabel(QStringLiteral("LabelSearch"), QString(), PanelSearch);
    LabelSearch->setWordWrap(true);
    auto *search = new QGridLayout(PanelSearch);
    search->setContentsMargins(0, 4, 0, 0);
    search->addWidget(SearchProgress, 0, 0);
    search->addWidget(StopSearchBtn, 0, 1);
    search->addWidget(LabelSearch, 1, 0, 1, 2);
    for (QWidget *w : {static_cast<QWidget *>(SearchProgress), static_cast<QWidget *>(StopSearchBtn)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->hide();
    }
    LabelSearch->setMinimumHeight(2 * LabelSearch->fontMetrics().lineSpacing());
    layout->addStretch(1);
    layout->addWidget(PanelSearch);
    layout->addWidget(PanelButtons);

    connect(PortsComboBox, &QComboBox::currentIndexChanged, this, &TFormSelCom::UpdateAddressEnabling);
    connect(PortsComboBox, &QComboBox::currentIndexChanged, this, &TFormSelCom::UpdateOkButton);
    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setInterval(RefreshInterval);
    connect(FRefreshTimer, &QTimer::timeout, this, &TFormSelCom::RefreshPorts);
    connect(ProtocolCombobox, &QComboBox::currentIndexChanged, this, &TFormSelCom::UpdateAddressEnabling);

    // The designed height is the one with every choice on show.
    layout->activate();
    FFormHeight = sizeHint().height();
    resize(sizeHint().width(), FFormHeight);

    GetComPortsList();
    FillPorts();
    UpdateOkButton();
    BaudrateComboBox->clear();

    SetBaudrateEnable(false, 0, {});
    SetProtocolEnable(false, {});
    SetAddressEnable(false, {});
}

TFormSelCom::~TFormSelCom() = default;

void TFormSelCom::GetComPortsList()
{
    FHaveComPortsList = true;
    SetPorts(FSource ? FSource() : QList<TComPortEntry>());
}

void TFormSelCom::SetPorts(QList<TComPortEntry> ports)
{
    for (const QString &extra : std::as_const(FExtraPorts)) {
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const TComPortEntry &p) { return p.name == extra; });
        if (!listed && QFileInfo::exists(extra))
            ports.append({extra, QString()});
    }
    // Sorted as text, the way people read port names in a list: COM10 comes before COM2.
    std::stable_sort(ports.begin(), ports.end(), [](const TComPortEntry &a, const TComPortEntry &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    FComPortsList.clear();
    FDescriptions.clear();
    for (const auto &p : ports) {
        FComPortsList << p.name;
        FDescriptions << CleanDescription(p.description);
    }
}

void TFormSelCom::FillPorts()
{
    const QSignalBlocker block(PortsComboBox);
    PortsComboBox->clear();
    for (int i = 0; i < FComPortsList.size(); ++i) {
        QString text = FComPortsList[i];
        if (!FDescriptions.value(i).isEmpty())
            text += QStringLiteral(" (") + FDescriptions[i] + QLatin1Char(')');
        PortsComboBox->addItem(text);
    }
    PortsComboBox->setCurrentIndex(FComPortsList.isEmpty() ? -1 : 0);
    if (FComPortsList.isEmpty() && PortsComboBox->isEditable())
        PortsComboBox->setEditText(QString());
}

void TFormSelCom::RefreshPorts()
{
    const QStringList before = FComPortsList;
    const QStringList descriptionsBefore = FDescriptions;
    SetPorts(FSource ? FSource() : QList<TComPortEntry>());
    if (FComPortsList == before && FDescriptions == descriptionsBefore)
        return;
    // What was chosen or typed stays; a choice that went away gives way to the first port.
    const int index = PortsComboBox->currentIndex();
    const QString chosen = index >= 0 ? before.value(index) : QString();
    const QString typed = PortsComboBox->isEditable() && index < 0 ? PortsComboBox->currentText() : QString();
    FillPorts();
    if (!chosen.isEmpty()) {
        const int again = FComPortsList.indexOf(chosen);
        if (again >= 0)
            PortsComboBox->setCurrentIndex(again);
    } else if (!typed.isEmpty()) {
        PortsComboBox->setCurrentIndex(-1);
        PortsComboBox->setEditText(typed);
    }
    UpdateAddressEnabling();
    UpdateOkButton();
}

void TFormSelCom::UpdateOkButton()
{
#ifdef Q_OS_WIN
    // No port in the system: OK gives an empty port, and the link keeps the one it has.
    OkBtn->setEnabled(true);
#else
    OkBtn->setEnabled(IsPortName(SelectedCom()));
#endif
}

void TFormSelCom::SetOptionalHeight(bool shown)
{
    // The layout's minimum follows the rows just shown or hidden before the height is set.
    if (layout())
        layout()->activate();
    resize(width(), shown ? FFormHeight : FFormHeight - kOptionalHeight);
}

void TFormSelCom::SetBaudrateEnable(bool baudena, int nrofbaudselections, const QList<int> &baudlist)
{
    FBaudrateEnable = baudena;
    LabelBaudrate->parentWidget()->setVisible(baudena);
    SetOptionalHeight(baudena);
    if (!baudena)
        return;
    const QSignalBlocker block(BaudrateComboBox);
    BaudrateComboBox->clear();
    // Never more rates than the caller handed over.
    const int n = std::clamp(nrofbaudselections, 0, int(baudlist.size()));
    for (int i = 0; i < n; ++i)
        BaudrateComboBox->addItem(QString::number(baudlist[i]));
    BaudrateComboBox->setCurrentIndex(-1);
}

void TFormSelCom::SetProtocolEnable(bool protena, const QStringList &protlist)
{
    FProtocolEnable = protena;
    LabelProtocol->parentWidget()->setVisible(protena);
    SetOptionalHeight(protena);
    if (!protena)
        return;
    {
        const QSignalBlocker block(ProtocolCombobox);
        ProtocolCombobox->clear();
        ProtocolCombobox->addItems(protlist);
        ProtocolCombobox->setCurrentIndex(-1);
    }
    UpdateAddressEnabling();
}

void TFormSelCom::SetAddressEnable(bool addrena, const QStringList &addrlist)
{
    FAddressEnable = addrena;
    LabelAddress->parentWidget()->setVisible(addrena);
    SetOptionalHeight(addrena);
    if (!addrena)
        return;
    {
        const QSignalBlocker block(AddressCombobox);
        AddressCombobox->clear();
        AddressCombobox->addItems(addrlist);
        AddressCombobox->setCurrentIndex(-1);
    }
    UpdateAddressEnabling();
}

void TFormSelCom::SetDefaultCom(const QString &port)
{
    int found = FComPortsList.indexOf(port);
#ifndef Q_OS_WIN
    // Pseudo-terminals (the reader simulator, port forwarders) are never in the system's list
    // of serial ports. When the port in use is one of them, offer it so the user sees and
    // keeps it instead of an empty choice.
    if (found < 0 && port.startsWith(QLatin1String("/dev/")) && QFileInfo::exists(port)) {
        FExtraPorts << port;
        SetPorts(FSource ? FSource() : QList<TComPortEntry>());
        FillPorts();
        found = FComPortsList.indexOf(port);
    }
    // A port that is gone, or a name of another system ("COM1"): the first port there is.
    // With no port at all a device path stays typed in, to be tried once more.
    if (found < 0 && !FComPortsList.isEmpty())
        found = 0;
#endif
    PortsComboBox->setCurrentIndex(found);
    if (found < 0 && PortsComboBox->isEditable())
        PortsComboBox->setEditText(IsPortName(port) ? port : QString());
    UpdateOkButton();
}

void TFormSelCom::SetDefaultBaud(int baud)
{
    const int i = BaudrateComboBox->findText(QString::number(baud));
    if (i >= 0)
        BaudrateComboBox->setCurrentIndex(i);
}

void TFormSelCom::SetDefaultProt(int protindex)
{
    ProtocolCombobox->setCurrentIndex(protindex >= 0 && protindex < ProtocolCombobox->count() ? protindex : -1);
}

void TFormSelCom::SetDefaultAddr(int addr)
{
    const int i = AddressCombobox->findText(QString::number(addr));
    AddressCombobox->setCurrentIndex(i >= 0 ? i : (AddressCombobox->count() > 0 ? 0 : -1));
}

QString TFormSelCom::SelectedCom() const
{
    if (PortsComboBox->isEditable())
        return PortsComboBox->currentText().trimmed();
    return PortsComboBox->currentIndex() >= 0 ? PortsComboBox->currentText() : QString();
}

int TFormSelCom::SelectedBaudrate() const
{
    return BaudrateComboBox->currentIndex() >= 0 ? BaudrateComboBox->currentText().toInt() : 0;
}

int TFormSelCom::SelectedProtocol() const
{
    return ProtocolCombobox->currentIndex();
}

int TFormSelCom::SelectedAddress() const
{
    return AddressCombobox->currentIndex() >= 0 ? AddressCombobox->currentText().toInt() : 0;
}

void TFormSelCom::UpdateAddressEnabling()
{
    if (!FProtocolEnable || !FAddressEnable)
        return;
    const bool osdp = ProtocolCombobox->currentText().contains(QLatin1String("OSDP"), Qt::CaseInsensitive);
    LabelAddress->setEnabled(osdp);
    AddressCombobox->setEnabled(osdp);
}

void TFormSelCom::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    UpdateAddressEnabling();
    UpdateOkButton();
    FRefreshTimer->start();
}

void TFormSelCom::hideEvent(QHideEvent *event)
{
    FRefreshTimer->stop();
    QDialog::hideEvent(event);
}

void TFormSelCom::done(int result)
{
    // Closing the dialog ends a search at once; the probe under way finishes first.
    FStopSearch = true;
    QDialog::done(result);
}

void TFormSelCom::SetSearchText(const QString &text)
{
    LabelSearch->setText(text);
    QLayout *l = layout();
    if (!l)
        return;
    // The label's new height reaches the dialog's layout only through the search panel's own
    // layout, on a later turn of the event loop; both are told at once.
    PanelSearch->layout()->invalidate();
    l->invalidate();
    l->activate();
    // The dialog keeps its width; the label wraps in it and the dialog grows to hold every line
    // (it never shrinks here, so the buttons do not jump while the search reports progress).
    int need = l->hasHeightForWidth() ? l->totalHeightForWidth(width()) : l->totalSizeHint().height();
    // And at least what the label lacks at the width it has now (the layouts' figures may
    // still be those of the text before).
    if (LabelSearch->width() > 0)
        need = std::max(need, height() + LabelSearch->heightForWidth(LabelSearch->width()) - LabelSearch->height());
    if (need > height())
        resize(width(), need);
}

void TFormSelCom::FindReader()
{
    if (FSearching)
        return;
    QStringList ports = FComPortsList;
    const QString chosen = TCommLink::PortNameOf(SelectedCom());
    if (IsPortName(chosen)) {
        ports.removeAll(chosen);
        ports.prepend(chosen);
    }
    if (ports.isEmpty()) {
        SetSearchText(QStringLiteral("There is no port to search."));
        return;
    }
    // What the dialog shows now is what the reader most likely still has.
    std::optional<TLinkSettings> remembered;
    if (SelectedBaudrate() > 0) {
        const int prot = FProtocolEnable ? SelectedProtocol() : 0;
        remembered = TLinkSettings{QString(), prot == PROT_OSDP ? PROT_OSDP : PROT_STANDARD, SelectedBaudrate(), SelectedAddress()};
    }

    FSearching = true;
    FStopSearch = false;
    FRefreshTimer->stop();
    for (QWidget *w : {static_cast<QWidget *>(OkBtn), static_cast<QWidget *>(FindBtn), static_cast<QWidget *>(PortsComboBox),
                       static_cast<QWidget *>(BaudrateComboBox), static_cast<QWidget *>(ProtocolCombobox),
                       static_cast<QWidget *>(AddressCombobox)})
        w->setEnabled(false);
    SearchProgress->show();
    StopSearchBtn->show();
    SearchProgress->setValue(0);

    TReaderDiscovery discovery;
    discovery.Progress = [this](int done, int total, const TLinkSettings &probe) {
        SearchProgress->setRange(0, total);
        SearchProgress->setValue(done);
        SetSearchText(QStringLiteral("Searching %1: %2").arg(probe.Port, probe.Text()));
        return !FStopSearch;
    };
    QStringList failed;
    discovery.PortFailed = [&failed](const QString &port, const QString &) { failed << port; };
    const QList<TFoundReader> found = discovery.Run(ports, false, remembered);

    FSearching = false;
    SearchProgress->hide();
    StopSearchBtn->hide();
    for (QWidget *w : {static_cast<QWidget *>(FindBtn), static_cast<QWidget *>(PortsComboBox),
                       static_cast<QWidget *>(BaudrateComboBox), static_cast<QWidget *>(ProtocolCombobox)})
        w->setEnabled(true);
    if (isVisible())
        FRefreshTimer->start();
    if (!found.isEmpty()) {
        const TFoundReader &r = found.first();
        SetDefaultCom(r.Link.Port);
        if (FBaudrateEnable)
            SetDefaultBaud(r.Link.Baud);
        if (FProtocolEnable)
            SetDefaultProt(int(r.Link.Protocol));
        if (FAddressEnable && r.Link.Protocol == PROT_OSDP)
            SetDefaultAddr(r.Link.Address);
        const QString firmware = r.Firmware > 0 ? QStringLiteral(" ") + VersionText(r.Firmware) : QString();
        SetSearchText(QStringLiteral("Found %1%2 on %3: %4. Click OK to connect.")
                                 .arg(r.Model(), firmware, r.Link.Port, r.Link.Text()));
    } else if (discovery.Cancelled()) {
        SetSearchText(QStringLiteral("Search stopped."));
    } else {
        QString text = QStringLiteral("No reader found on %1.").arg(ports.join(QStringLiteral(", ")));
        if (!failed.isEmpty())
            text += QStringLiteral(" Could not open %1.").arg(failed.join(QStringLiteral(", ")));
        SetSearchText(text);
    }
    UpdateAddressEnabling();
    UpdateOkButton();
}
