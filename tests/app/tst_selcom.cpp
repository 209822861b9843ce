// The port selection dialog: the port list in text order with descriptive names, the
// pre-selection rules, the address choice enabled only for OSDP, and the dialog's heights.
#include "../dialogs/ModalHelper.h"
#include "TestRegistry.h"
#include "link/ui/USelCom.h"

#include <QComboBox>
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
        QTest::newRow("port missing, rate missing") << "COM7" << 4800 << 0 << 0 << "" << 0 << 0 << 0;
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

        // A name that is neither listed nor a device stays unselected.
        d.SetDefaultCom(QStringLiteral("/dev/no-such-port"));
        QCOMPARE(d.PortsComboBox->currentIndex(), -1);
    }

    void okReturnsTheChoice()
    {
        TFormSelCom d(nullptr, ports({{"COM2", ""}, {"COM10", "USB Serial Port (COM10)"}}));
        offerAll(d);
        d.SetDefaultCom("COM2");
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
        QCOMPARE(d.SelectedCom(), QStringLiteral("COM10 (USB Serial Port)"));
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
