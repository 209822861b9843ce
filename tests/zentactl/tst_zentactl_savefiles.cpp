// The files zentactl writes, as a technician's machine would hold them: documents, key update
// files and traces are created readable by their owner only (an existing file keeps its mode),
// and what a killed save left beside a document is cleared away by the next save of it, while
// the user's own files next to it stay whatever their names. (QSaveFile writes an unnamed file
// and gives it the name "<file>.XXXXXX", six random letters, only to rename it over the file at
// once: a kill between the two leaves that name.)
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

TToolRun run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

constexpr auto kAllModeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                              | QFileDevice::ExeOther;

QFileDevice::Permissions Mode(const QString &path) { return QFileInfo(path).permissions() & kAllModeBits; }

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestZentactlSaveFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void fileModes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args"); // "OUT" stands for the file, "INI" for a plain document
        QTest::addColumn<QStringList>("again"); // the same for a file that exists
        QTest::newRow("document") << "out.rcf" << QStringList{"encrypt", "INI", "-o", "OUT"} << QStringList{"encrypt", "INI", "-o", "OUT"};
        QTest::newRow("key update file") << "out.zkey" << QStringList{"keys", "new", "-o", "OUT"}
                                         << QStringList{"keys", "new", "--force", "-o", "OUT"};
        // The trace is written although the port cannot be opened.
        QTest::newRow("trace") << "out.log" << QStringList{"identify", "--port", "/dev/zenta-no-such-port", "--trace", "OUT"}
                               << QStringList{"identify", "--port", "/dev/zenta-no-such-port", "--trace", "OUT"};
    }
    void fileModes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(QStringList, again);
        QTemporaryDir dir;
        const QString out = dir.filePath(name);
        const QString ini = dir.filePath(QStringLiteral("plain.ini"));
        QVERIFY(WriteBytes(ini, "[FrameSerial]\nPrefix=4005\n"));
        auto fill = [&](QStringList a) {
            for (QString &s : a)
                s = s == QLatin1String("OUT") ? out : s == QLatin1String("INI") ? ini : s;
            return a;
        };
        run(fill(args));
        QVERIFY2(QFileInfo(out).isFile(), qPrintable(out));
        QCOMPARE(Mode(out), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // A file the user made readable for others keeps that when it is written again.
        const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(out, shared));
        const QDateTime before = QFileInfo(out).lastModified();
        QTest::qWait(20);
        run(fill(again));
        QVERIFY(QFileInfo(out).lastModified() > before);
        QCOMPARE(Mode(out), shared);
    }

    // Beside a document: a complete document under a temporary's name is what a killed save
    // left, and goes at the next save; everything else stays.
    void leftoversOfAKilledSave()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.rcf"));
        const QString ini = dir.filePath(QStringLiteral("plain.ini"));
        QVERIFY(WriteBytes(ini, "[FrameSerial]\nPrefix=4005\n"));
        QCOMPARE(run({"encrypt", ini, "-o", out}).exitCode, 0);
        const QByteArray document = ReadBytes(out);
        QVERIFY(!document.isEmpty());

        const QStringList leftovers{"out.rcf.aXbYcZ", "out.rcf.qWeRtY", "out.rcf.abCdef"};
        // The user's: words, a name of another length or of another file, what is no
        // document, a link, a file with a second name.
        const QStringList kept{"out.rcf.backup", "out.rcf.BACKUP", "out.rcf.Backup", "out.rcf.BakOld", "out.rcf.aXbYc",
                               "out.rcf.aXbYcZ1", "out.rcf.aXb1cZ", "other.rcf.aXbYcZ", "out.rcfaXbYcZ", "out.rcf.nOtDoC",
                               "out.rcf.lInKeD", "out.rcf.hArDlN"};
        for (const QString &name : leftovers + kept) {
            if (name == QLatin1String("out.rcf.lInKeD")) {
                QVERIFY(QFile::link(out + QStringLiteral(".backup"), dir.filePath(name)));
            } else if (name == QLatin1String("out.rcf.hArDlN")) {
                QVERIFY(WriteBytes(dir.filePath(QStringLiteral("copy.rcf")), document));
                QVERIFY(::link(QFile::encodeName(dir.filePath(QStringLiteral("copy.rcf"))).constData(),
                               QFile::encodeName(dir.filePath(name)).constData()) == 0);
            } else {
                QVERIFY(WriteBytes(dir.filePath(name), name == QLatin1String("out.rcf.nOtDoC") ? QByteArray("[FrameSerial]\r\n") : document));
            }
        }
        const TToolRun r = run({"encrypt", ini, "-o", out});
        QCOMPARE(r.exitCode, 0);
        for (const QString &name : leftovers)
            QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo(dir.filePath(name)).isSymLink() || QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("out.rcf.backup"))), document);
    }
};

ZTEST_REGISTER(TestZentactlSaveFiles)
#include "tst_zentactl_savefiles.moc"
