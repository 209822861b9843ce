// The port selection dialog: the port list in text order with descriptive names, the
// pre-selection rules, the address choice enabled only for OSDP, and the dialog's heights.
#include "../dialogs/ModalHelper.h"
#include "TestRegistry.h"
#include "link/ui/USelCom.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <fcntl.h>

Q_DECLARE_METATYPE(TComPortEntry)

namespace {

TComPortSource ports(QList<TComPortEntry> list)
{
    return [list] { return list; };
}

const QList<int> kBaudRates = {1200, 2400, 9600, 19200, 38400, 57600, 115200};

QStringList addresses()
{
    QStringList a;
    for (int i = 0; i < 127; ++i)
        a << QString::number(i);
    return a;
}

// The dialog as the connection opening sets it up.
void offerAll(TFormSelCom &d)
{
    d.SetBaudrateEnable(true, 7, kBaudRates);
    d.SetProtocolEnable(true, {"STANDARD", "OSDP"});
    d.SetAddressEnable(true, addresses());
}

QStringList entries(QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

class TestSelCom : public QObject {
    Q_OBJECT
private slots:
    void portList_data()
    {
        QTest::addColumn<QList<TComPortEntry>>("system");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("text order") << QList<TComPortEntry>{{"COM2", ""}, {"COM10", ""}, {"COM1", ""}}
                                    << QStringList{"COM1", "COM10", "COM2"};
        QTest::newRow("descriptive name without its port")
            << QList<TComPortEntry>{{"COM5", "USB Serial Port (COM5)"}} << QStringList{"COM5 (USB Serial Port)"};
        QTest::newRow("descriptive name trimmed")
            << QList<TComPortEntry>{{"COM3", "  Silicon Labs CP210x  "}, {"COM1", "(COM1)"}}
            << QStringList{"COM1", "COM3 (Silicon Labs CP210x)"};
        QTest::newRow("device paths") << QList<TComPortEntry>{{"/dev/ttyUSB0", "FT232R USB UART"}, {"/dev/ttyACM0", ""}}
                                      << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0 (FT232R USB UART)"};
        QTest::newRow("no ports") << QList<TComPortEntry>{} << QStringList{};
    }
    void portList()
    {
        QFETCH(QList<TComPortEntry>, system);
        QFETCH(QStringList, shown);
        TFormSelCom d(nullptr, ports(system));
        QCOMPARE(entries(d.PortsComboBox), shown);
        QCOMPARE(d.PortsComboBox->currentIndex(), shown.isEmpty() ? -1 : 0);
        QCOMPARE(d.ComPortsList().size(), shown.size());
        // OK with no port in the system gives an empty port text.
        if (shown.isEmpty())
            QCOMPARE(d.SelectedCom(), QString());
        QCOMPARE(d.windowTitle(), QStringLiteral("Select Port"));
        QVERIFY(!d.BaudrateComboBox->isVisibleTo(&d));
        QVERIFY(!d.ProtocolCombobox->isVisibleTo(&d));
        QVERIFY(!d.AddressCombobox->isVisibleTo(&d));
    }

    void preselection_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("prot");
        QTest::addColumn<int>("addr");
        QTest::addColumn<QString>("selCom");
        QTest::addColumn<int>("selBaud");
        QTest::addColumn<int>("selProt");
        QTest::addColumn<int>("selAddr");
        QTest::newRow("all present") << "COM10" << 9600 << 1 << 5 << "COM10 (USB Serial Port)" << 9600 << 1 << 5;
#ifdef Q_OS_WIN
        QTest::newRow("port missing, rate missing") << "COM7" << 4800 << 0 << 0 << "" << 0 << 0 << 0;
#else
        // A port that is not there gives way to the first port there is.
        QTest::newRow("port missing, rate missing") << "COM7" << 4800 << 0 << 0 << "COM10 (USB Serial Port)" << 0 << 0 << 0;
#endif
        QTest::newRow("address 200 is not in the list") << "COM2" << 115200 << 0 << 200 << "COM2" << 115200 << 0 << 0;
        QTest::newRow("protocol out of range") << "COM2" << 115200 << 5 << 126 << "COM2" << 115200 << -1 << 126;
    }
    void preselection()
    {
        QFETCH(QString, port);
        QFETCH(int, baud);
        QFETCH(int, prot);
        QFETCH(int, addr);
        QFETCH(QString, selCom);
        QFETCH(int, selBaud);
        QFETCH(int, selProt);
        QFETCH(int, selAddr);
        TFormSelCom d(nullptr, ports({{"COM2", ""}, {"COM10", "USB Serial Port (COM10)"}}));
        offerAll(d);
        d.SetDefaultCom(port);
        d.SetDefaultBaud(baud);
        d.SetDefaultProt(prot);
        d.SetDefaultAddr(addr);
        QCOMPARE(d.SelectedCom(), selCom);
        QCOMPARE(d.SelectedBaudrate(), selBaud);
        QCOMPARE(d.SelectedProtocol(), selProt);
        QCOMPARE(d.SelectedAddress(), selAddr);
        QCOMPARE(d.AddressCombobox->count(), 127);
        QCOMPARE(entries(d.BaudrateComboBox),
                 QStringList({"1200", "2400", "9600", "19200", "38400", "57600", "115200"}));
    }

    void addressOnlyForOsdp()
    {
        TFormSelCom d(nullptr, ports({{"COM1", ""}, {"COM2", ""}}));
        offerAll(d);
        d.SetDefaultProt(0);
        d.show();
        QVERIFY(!d.AddressCombobox->isEnabled());
        QVERIFY(!d.LabelAddress->isEnabled());
        d.ProtocolCombobox->setCurrentIndex(1);
        QVERIFY(d.AddressCombobox->isEnabled());
        QVERIFY(d.LabelAddress->isEnabled());
        d.ProtocolCombobox->setCurrentIndex(0);
        QVERIFY(!d.AddressCombobox->isEnabled());

        // Any protocol whose name holds "osdp" in any letter case.
        d.SetProtocolEnable(true, {"Standard", "Osdp secure"});
        d.SetDefaultProt(1);
        QVERIFY(d.AddressCombobox->isEnabled());
    }

    void heights()
    {
        TFormSelCom d(nullptr, ports({{"COM1", ""}}));
        const int full = d.FormHeight();
        QVERIFY(full > 0);
        QCOMPARE(d.height(), full - 65);
        offerAll(d);
        QCOMPARE(d.height(), full);
        // The last call decides.
        d.SetAddressEnable(false, {});
        QCOMPARE(d.height(), full - 65);
        QVERIFY(!d.AddressCombobox->isVisibleTo(&d));
    }

    void fewerRatesThanOffered()
    {
        TFormSelCom d(nullptr, ports({}));
        d.SetBaudrateEnable(true, 3, kBaudRates);
        QCOMPARE(entries(d.BaudrateComboBox), QStringList({"1200", "2400", "9600"}));
        d.SetBaudrateEnable(true, 99, {9600});  // never more than handed over
        QCOMPARE(entries(d.BaudrateComboBox), QStringList({"9600"}));
    }

    void pseudoTerminalInUseIsOffered()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString pty = QString::fromLocal8Bit(ptsname(master));
        TFormSelCom d(nullptr, ports({{"/dev/ttyS0", ""}}));
        d.SetDefaultCom(pty);
        QCOMPARE(d.SelectedCom(), pty);
        QCOMPARE(d.ComPortsList().size(), 2);
        ::close(master);

        // A name that is neither listed nor a device gives way to the first port.
        d.SetDefaultCom(QStringLiteral("/dev/no-such-port"));
        QCOMPARE(d.PortsComboBox->currentIndex(), 0);
    }

#ifndef Q_OS_WIN
    // On Linux a port the system does not list can be typed; OK needs a device path.
    void typedDevicePath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("ok");
        QTest::newRow("pseudo-terminal") << "/dev/pts/77" << "/dev/pts/77" << true;
        QTest::newRow("surrounding blanks") << "  /dev/ttyUSB3 " << "/dev/ttyUSB3" << true;
        QTest::newRow("nothing") << "" << "" << false;
        QTest::newRow("a Windows name") << "COM1" << "COM1" << false;
        QTest::newRow("not a device") << "reader" << "reader" << false;
    }
    void typedDevicePath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        QFETCH(bool, ok);
        TFormSelCom d(nullptr, ports({{"/dev/ttyS0", ""}}));
        offerAll(d);
        d.SetDefaultCom(QStringLiteral("/dev/ttyS0"));
        d.show();
        QVERIFY(d.PortsComboBox->isEditable());
        QVERIFY(d.OkBtn->isEnabled());
        d.PortsComboBox->lineEdit()->selectAll();
        d.PortsComboBox->lineEdit()->del();
        QTest::keyClicks(d.PortsComboBox->lineEdit(), typed);
        QCOMPARE(d.SelectedCom(), selected);
        QCOMPARE(d.OkBtn->isEnabled(), ok);
        QCOMPARE(d.PortsComboBox->count(), 1);  // a typed name is not added to the list
    }

    // With no port at all and a Windows name saved, nothing is chosen, the box says what to
    // type, and OK waits for a device path: the link is never asked to open "COM1".
    void noPortNoWindowsName()
    {
        TFormSelCom d(nullptr, ports({}));
        offerAll(d);
        d.SetDefaultCom(QStringLiteral("COM1"));
        d.show();
        QCOMPARE(d.SelectedCom(), QString());
        QVERIFY(!d.OkBtn->isEnabled());
        QLineEdit *edit = d.PortsComboBox->lineEdit();
        QVERIFY(edit->placeholderText().contains(QLatin1String("/dev/ttyUSB0")));
        // The hint shows whole.
        QVERIFY(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 8 <= edit->width());
        QVERIFY(!TFormSelCom::IsPortName(QStringLiteral("COM1")));
        QVERIFY(TFormSelCom::IsPortName(QStringLiteral("/dev/ttyUSB0 (FT232R USB UART)")));
    }
#endif

    // The list follows adapters plugged in and pulled while the dialog is open, keeping what
    // the person chose or typed.
    void listFollowsAdapters()
    {
        auto system = std::make_shared<QList<TComPortEntry>>();
        TFormSelCom d(nullptr, [system] { return *system; });
        offerAll(d);
        d.SetDefaultCom(QString());
        d.show();
        QCOMPARE(d.PortsComboBox->count(), 0);

        // The first adapter appears and is chosen, as at the start.
        *system = {{"/dev/ttyUSB0", "FT232R USB UART"}};
        QTRY_COMPARE_WITH_TIMEOUT(d.PortsComboBox->count(), 1, 5000);
        QCOMPARE(d.SelectedCom(), QStringLiteral("/dev/ttyUSB0 (FT232R USB UART)"));

        // A second one comes before it in the list; the choice stays.
        *system = {{"/dev/ttyUSB0", "FT232R USB UART"}, {"/dev/ttyACM0", ""}};
        d.RefreshPorts();
        QCOMPARE(entries(d.PortsComboBox), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB0 (FT232R USB UART)"}));
        QCOMPARE(d.SelectedCom(), QStringLiteral("/dev/ttyUSB0 (FT232R USB UART)"));

        // The chosen one is pulled: the first port there is.
        *system = {{"/dev/ttyACM0", ""}};
        d.RefreshPorts();
        QCOMPARE(d.SelectedCom(), QStringLiteral("/dev/ttyACM0"));
#ifndef Q_OS_WIN
        // A typed path stays typed whatever comes and goes.
        d.PortsComboBox->setCurrentIndex(-1);
        d.PortsComboBox->setEditText(QStringLiteral("/dev/pts/9"));
        *system = {{"/dev/ttyACM0", ""}, {"/dev/ttyUSB1", ""}};
        d.RefreshPorts();
        QCOMPARE(d.PortsComboBox->count(), 2);
        QCOMPARE(d.SelectedCom(), QStringLiteral("/dev/pts/9"));
#endif
    }

    // The 127 addresses open as a list of 16 below the box, not over the whole screen.
    void addressListKeepsToSixteen()
    {
        TFormSelCom d(nullptr, ports({{"COM1", ""}}));
        offerAll(d);
        d.SetDefaultProt(1);
        d.SetDefaultAddr(60);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QComboBox *c = d.AddressCombobox;
        c->showPopup();
        QAbstractItemView *view = c->view();
        QTRY_VERIFY(view->isVisible());
        const int row = view->sizeHintForRow(0);
        QVERIFY(row > 0);
        const int popup = view->window()->height();
        QVERIFY2(popup <= (c->maxVisibleItems() + 1) * row + 20,
                 qPrintable(QStringLiteral("%1 pixels for rows of %2").arg(popup).arg(row)));
        // Below the box, not over it.
        QVERIFY(view->window()->geometry().top() >= c->mapToGlobal(QPoint(0, 0)).y() + c->height() - 2
                || view->window()->geometry().bottom() <= c->mapToGlobal(QPoint(0, 0)).y() + 2);
        c->hidePopup();
    }

    void firstAvailablePort()
    {
        QCOMPARE(TFormSelCom::FirstAvailablePort(ports({})), QString());
#ifdef Q_OS_WIN
        QCOMPARE(TFormSelCom::FirstAvailablePort(ports({{"COM3", ""}, {"COM10", ""}})), QStringLiteral("COM10"));
#else
        QCOMPARE(TFormSelCom::FirstAvailablePort(ports({{"/dev/ttyUSB1", ""}, {"/dev/ttyACM0", "x"}})),
                 QStringLiteral("/dev/ttyACM0"));
#endif
    }

    void okReturnsTheChoice()
    {
#ifdef Q_OS_WIN
        const QString second = QStringLiteral("COM2"), first = QStringLiteral("COM10");
#else
        const QString second = QStringLiteral("/dev/ttyS2"), first = QStringLiteral("/dev/ttyS10");
#endif
        TFormSelCom d(nullptr, ports({{second, ""}, {first, "USB Serial Port (COM10)"}}));
        offerAll(d);
        d.SetDefaultCom(second);
        d.SetDefaultBaud(115200);
        d.SetDefaultProt(0);
        d.SetDefaultAddr(0);
        modal::whenShown([](QWidget *w) {
            auto *dlg = qobject_cast<TFormSelCom *>(w);
            dlg->PortsComboBox->setCurrentIndex(0);
            dlg->BaudrateComboBox->setCurrentIndex(2);
            dlg->ProtocolCombobox->setCurrentIndex(1);
            dlg->AddressCombobox->setCurrentIndex(17);
            dlg->OkBtn->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(d.SelectedCom(), first + QStringLiteral(" (USB Serial Port)"));
        QCOMPARE(d.SelectedBaudrate(), 9600);
        QCOMPARE(d.SelectedProtocol(), 1);
        QCOMPARE(d.SelectedAddress(), 17);
    }

    void systemPortsAreReadWithoutTrouble()
    {
        // Whatever this machine has: the list is sorted and every entry starts with its name.
        TFormSelCom d;
        const QStringList names = d.ComPortsList();
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names, sorted);
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(d.PortsComboBox->itemText(i).startsWith(names[i]));
    }
};

ZTEST_REGISTER(TestSelCom)
#include "tst_selcom.moc"
