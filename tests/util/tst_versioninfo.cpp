// The program's version information comes from the build.
#include "TestRegistry.h"
#include "UBuildInfo.h"
#include "util/CFunctions.h"
#include "util/UVersionInfo.h"

// Each slot builds its own TVersionInfo, so one slot's Close() cannot empty the keys another slot
// reads.
class TestVersionInfo : public QObject {
    Q_OBJECT
private slots:
    void keysCarryTheBuildData()
    {
        TVersionInfo v;
        // The u suffix makes the expected value unsigned, so QCOMPARE compares it against
        // LanguageID() with matching types.
        QCOMPARE(v.LanguageID(), 0x040904E4u);
        QCOMPARE(v.CompanyName(), QStringLiteral("ORVAN"));
        QCOMPARE(v.ProductName(), QStringLiteral("ZENTA configuration tool"));
        // Both versions must equal the ZENTA_VERSION macro from the build, so a new release needs
        // no edit here.
        QCOMPARE(v.FileVersion(), QStringLiteral(ZENTA_VERSION));
        QCOMPARE(v.ProductVersion(), QStringLiteral(ZENTA_VERSION));
        // These four keys are only required to be non-empty, so their wording can change without
        // touching the test.
        QVERIFY(!v.FileDescription().isEmpty());
        QVERIFY(!v.LegalCopyRight().isEmpty());
        QVERIFY(!v.InternalName().isEmpty());
        QVERIFY(!v.OriginalFileName().isEmpty());
    }

    void getKeyIgnoresLetterCase()
    {
        TVersionInfo v;
        // GetKey matches names regardless of letter case, so "productname" and "LegalCopyright"
        // find the same values as the accessors; an unknown name gives a null QString.
        QCOMPARE(v.GetKey("ProductName"), v.ProductName());
        QCOMPARE(v.GetKey("productname"), v.ProductName());
        QCOMPARE(v.GetKey("LegalCopyright"), v.LegalCopyRight());
        QCOMPARE(v.GetKey("NoSuchKey"), QString());
        // Indexes 0 and 9 are both expected to give an empty string.
        QCOMPARE(v.GetIndexedKey(0), QString());
        QCOMPARE(v.GetIndexedKey(9), QString());
    }

    void closeEmptiesEveryKeyUntilOpened()
    {
        TVersionInfo v;
        v.Close();
        QCOMPARE(v.InfoSize(), 0);
        QCOMPARE(v.FileName(), QString());
        QCOMPARE(v.ProductName(), QString());
        // OpenFile() loads the keys again after Close() left InfoSize() at 0 and every key empty.
        v.OpenFile();
        QCOMPARE(v.ProductName(), QStringLiteral("ZENTA configuration tool"));
    }

    // The update check reads the own version with "%d.%d".
    void versionReadsAsMajorMinor()
    {
        TVersionInfo v;
        int major = -1, minor = -1;
        // ScanFormat returns how many conversions succeeded, so 2 means both numbers were read; a
        // version "1.7" would give major 1 and minor 7.
        QCOMPARE(ScanFormat(v.ProductVersion(), "%d.%d", {&major, &minor}), 2);
        QCOMPARE(major, ZENTA_VERSION_MAJOR);
        QCOMPARE(minor, ZENTA_VERSION_MINOR);
    }
};

ZTEST_REGISTER(TestVersionInfo)
#include "tst_versioninfo.moc"
