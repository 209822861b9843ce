// The command line: switches in any letter case with "-" or "/", values as typed, a document
// path that ends the reading, and the port reaching the real link.
#include "TestRegistry.h"
#include "app/ui/UCommandLine.h"
#include "app/ui/UMain.h"
#include "link/UComm.h"
#include "util/UGlobals.h"

#include <QSet>
#include <QTemporaryDir>

// Checks ParseCommandLine on argument lists, and FormCreate passing the port switch on to the link
// through the window's hooks.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("document");
        QTest::newRow("nothing") << QStringList{} << "" << 0 << "" << "";
        QTest::newRow("port with dash in capitals") << QStringList{"-PORT=COM4"} << "COM4" << 0 << "" << "";
        QTest::newRow("port with slash") << QStringList{"/port=COM12"} << "COM12" << 0 << "" << "";
        QTest::newRow("device path keeps its case") << QStringList{"-port=/dev/ttyACM0"} << "/dev/ttyACM0" << 0 << ""
                                                    << "";
        QTest::newRow("Bluetooth module update")
            << QStringList{"-mode=rn4020dfu", "-file=C:\\Fw\\RN4020.bin"} << "" << 1 << "C:\\Fw\\RN4020.bin" << "";
        QTest::newRow("LEGIC module update, capitals")
            << QStringList{"/MODE=SM6300DFU", "/FILE=/opt/Fw/SM6300.bin"} << "" << 2 << "/opt/Fw/SM6300.bin" << "";
        // An unknown mode value leaves the mode at 0, and switches with unknown names are dropped.
        QTest::newRow("unknown mode and switches ignored")
            << QStringList{"-mode=other", "-verbose", "-x=1"} << "" << 0 << "" << "";
        // Once "/site/a.rcf" is taken as the document, nothing after it is read, so the port stays
        // COM1 and the mode 0.
        QTest::newRow("document ends the reading")
            << QStringList{"-port=COM1", "/site/a.rcf", "-port=COM2", "-mode=rn4020dfu"} << "COM1" << 0 << ""
            << "/site/a.rcf";
        // "missing.rcf" is not in the file set used by parse(), so it is passed over and the next
        // name becomes the document.
        QTest::newRow("a name that is no file is skipped")
            << QStringList{"missing.rcf", "b.rcf"} << "" << 0 << "" << "b.rcf";
        // Switches without a "-" or "/" prefix are still recognised.
        QTest::newRow("bare switches, as ./run passes them")
            << QStringList{"port=/dev/pts/7", "mode=sm6300dfu"} << "/dev/pts/7" << 2 << "" << "";
        // A repeated switch overwrites the earlier value.
        QTest::newRow("last port wins") << QStringList{"-port=COM1", "-port=COM2"} << "COM2" << 0 << "" << "";
    }
    void parse()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, port);
        QFETCH(int, mode);
        QFETCH(QString, file);
        QFETCH(QString, document);
        const QSet<QString> files{"/site/a.rcf", "b.rcf"};
        // The lambda stands in for a file-exists check: only names in `files` count as documents,
        // so these rows need no real files.
        const TCommandLine cl = ParseCommandLine(params, [&](const QString &p) { return files.contains(p); });
        QCOMPARE(cl.port, port);
        QCOMPARE(cl.moduleUpdateMode, mode);
        QCOMPARE(cl.moduleUpdateFile, file);
        QCOMPARE(cl.documentPath, document);
    }

    void realFilesAndSwitches()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("Site A.rcf");
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // No check is passed here, so the document must exist on disk: an empty file in a
        // temporary folder. Its absolute path starts with "/", yet must still be read as a
        // document, which also leaves the second port switch unread.
        const TCommandLine cl = ParseCommandLine({"-port=COM2", doc, "-port=COM3"});
        QCOMPARE(cl.documentPath, doc);  // an absolute path is a document, not a "/" switch
        QCOMPARE(cl.port, QStringLiteral("COM2"));
    }

    void portSwitchSelectsThePortOfTheLink()
    {
        // Globals are reset before and after, so the window's state does not carry into other
        // tests.
        ResetGlobals();
        TCommLink link;
        TFormMain form;
        // The hooks wire the window to a local link, so the port chosen by "-PORT=COM4" can be
        // read back from link.GetComPort.
        form.Hooks.SetComPort = [&](const QString &p) { link.SetComPort(p); };
        form.Hooks.GetComPort = [&] { return link.GetComPort(); };
        form.FormCreate({QStringLiteral("-PORT=COM4")});
        QCOMPARE(link.GetComPort(), QStringLiteral("COM4"));
        ResetGlobals();
    }
};

ZTEST_REGISTER(TestCommandLine)
#include "tst_commandline.moc"
