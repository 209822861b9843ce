// The firmware images the tool carries, the list the page offers per reader type, the version
// table behind the update recommendation, and the guess of a firmware file on disk.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "firmware/UDFU.h"
#include "firmware/UFirmwareList.h"

#include <QTemporaryDir>

namespace {

// Each line gives an entry number, a resource name, a version in hex and the text the list shows.
// The entry numbers match the indices of kNames and the entries in familyTable.
const char *const kManifest =
    "# test images\n"
    "0 FIRMWARE_QFWFILE_ZENTA      0x0174 ZENTA Standard firmware\n"
    "1 FIRMWARE_QFWFILE_ZENTA_OSDP 0x0176 ZENTA OSDP firmware\n"
    "2 FIRMWARE_QFWFILE_DX         0x0174 VOSK DX(QR) Standard firmware\n"
    "3 FIRMWARE_QFWFILE_DX_OSDP    0x0176 VOSK DX(QR) OSDP firmware\n"
    "4 FIRMWARE_QFWFILE_SMART      0x0154 VOSK Smart Standard firmware\n"
    "5 FIRMWARE_QFWFILE_SMART_OSDP 0x0156 VOSK Smart OSDP firmware\n";

// Indexed by entry number. MakeCatalogFolder names each image file after its entry here, so the
// entries passed to it must be 0 to 5.
const char *const kNames[] = {"FIRMWARE_QFWFILE_ZENTA", "FIRMWARE_QFWFILE_ZENTA_OSDP", "FIRMWARE_QFWFILE_DX",
                              "FIRMWARE_QFWFILE_DX_OSDP", "FIRMWARE_QFWFILE_SMART", "FIRMWARE_QFWFILE_SMART_OSDP"};

// A folder like the tool's resource folder, with generated images for the given entries.
bool MakeCatalogFolder(const QString &dir, const QList<int> &entries)
{
    QFile m(dir + QStringLiteral("/manifest.txt"));
    if (!m.open(QIODevice::WriteOnly) || m.write(kManifest) < 0)
        return false;
    for (int e : entries) {
        // Entries 4 and 5 are the Smart images and carry family 00 00 03. The rest carry 00 00 02,
        // the family that DX and ZENTA readers take.
        const QByteArray family = e >= 4 ? "000003" : "000002";
        // Each image is saved as "<name>.qfw" in the folder. A single failed save makes the helper
        // return false.
        if (!TTestImage::Make(4, 16, family, 0, quint32(e + 1)).Save(dir + QLatin1Char('/') + QLatin1String(kNames[e]) + ".qfw"))
            return false;
    }
    return true;
}

} // namespace

// Tests of the firmware catalog, the list offered per reader type, the recommended versions and
// the guessing of a firmware file name.
class TestDfuList : public QObject {
    Q_OBJECT
private slots:
    void builtinCarriesNoImages()
    {
        // The maker's images are not in the source tree: the built-in list is only the browse item
        // and nothing is ever recommended.
        const TFirmwareCatalog &c = TFirmwareCatalog::Builtin();
        QCOMPARE(c.MyFirmwareResource.size(), 6);
        QCOMPARE(c.MyFirmwareResource.at(5), QStringLiteral("FIRMWARE_QFWFILE_SMART_OSDP"));
        QVERIFY(c.MyEditSelectFile.isEmpty());
        for (int v : c.RecommendedFirmware)
            QCOMPARE(v, 0);
        TDfuList list;
        // Even with type 9 and autoselect, Refresh offers only the browse item, since the built-in
        // catalog has no texts to list.
        list.Refresh(9, true);
        QCOMPARE(list.Items, QStringList{TDfuList::BrowseItem});
    }

    void catalogTexts()
    {
        QTemporaryDir dir;
        QVERIFY(MakeCatalogFolder(dir.path(), {0, 1, 2, 3, 4, 5}));
        const TFirmwareCatalog c = TFirmwareCatalog::FromFolder(dir.path());
        QCOMPARE(c.MyEditSelectFile.size(), 6);
        // Each text is the entry number in three digits, '=', the manifest text and the version.
        // 0x0174 shows as v1.74: the high byte, a dot, then the low byte in hex.
        QCOMPARE(c.MyEditSelectFile.at(2), QStringLiteral("002=VOSK DX(QR) Standard firmware v1.74"));
        QCOMPARE(c.MyEditSelectFile.at(5), QStringLiteral("005=VOSK Smart OSDP firmware v1.56"));
        // RecommendedFirmware is indexed by reader type 0 to 10 and takes the manifest version of
        // that type's entry from familyTable. Type 1 gets entry 2's 0x174 and type 4 gets entry
        // 5's 0x156; types without an entry stay 0.
        const std::array<int, 11> expected = {0, 0x174, 0x176, 0x154, 0x156, 0, 0, 0, 0, 0x174, 0x176};
        QCOMPARE(c.RecommendedFirmware, expected);
    }

    void missingImageKeepsEntryNumbers()
    {
        // Without the DX images the Smart entries keep their numbers: choosing one must load
        // that image, not the one at its position in the list.
        QTemporaryDir dir;
        QVERIFY(MakeCatalogFolder(dir.path(), {0, 1, 4, 5}));
        const TFirmwareCatalog c = TFirmwareCatalog::FromFolder(dir.path());
        QCOMPARE(c.MyEditSelectFile.size(), 4);
        QVERIFY(c.MyEditSelectFile.at(2).startsWith(QLatin1String("004=")));
        // Type 1 (DX) gets 0 because its entry-2 image is missing, while type 3 keeps entry 4's
        // version.
        QCOMPARE(c.RecommendedFirmware[1], 0);
        QCOMPARE(c.RecommendedFirmware[3], 0x154);
        TDfuList list(&c);
        list.Refresh(4, true);
        // SelectedEntry returns the entry number, 5, not its position among the catalog texts,
        // which is 3.
        QCOMPARE(list.SelectedEntry(), 5);
        QString text;
        QVERIFY(c.ImageText(5, text));
        TFirmwareImage image;
        // The loaded text parses for type 4, so entry 5 did yield the Smart OSDP image with family
        // 00 00 03.
        QVERIFY(image.Parse(text, 4));
    }

    void listByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<int>("selected");  // entry, -1 = none
        // Types with an embedded entry list only the two entries of their family and select their
        // own. Types without one list every entry and select nothing.
        QTest::newRow("VOSK Smart OSDP") << 4 << QStringList{"004=", "005="} << 5;
        QTest::newRow("VOSK Smart") << 3 << QStringList{"004=", "005="} << 4;
        QTest::newRow("VOSK DX") << 1 << QStringList{"002=", "003="} << 2;
        QTest::newRow("ZENTA OSDP") << 10 << QStringList{"000=", "001="} << 1;
        QTest::newRow("none") << 0 << QStringList{"000=", "001=", "002=", "003=", "004=", "005="} << -1;
        QTest::newRow("TRAXID") << 6 << QStringList{"000=", "001=", "002=", "003=", "004=", "005="} << -1;
    }
    void listByType()
    {
        QFETCH(int, type);
        QFETCH(QStringList, prefixes);
        QFETCH(int, selected);
        QTemporaryDir dir;
        QVERIFY(MakeCatalogFolder(dir.path(), {0, 1, 2, 3, 4, 5}));
        const TFirmwareCatalog c = TFirmwareCatalog::FromFolder(dir.path());
        TDfuList list(&c);
        // Refresh returns true when it rebuilt the list. The browse item always follows the
        // entries.
        QVERIFY(list.Refresh(uint8_t(type), false));
        QCOMPARE(list.Items.size(), prefixes.size() + 1);
        for (int i = 0; i < prefixes.size(); ++i)
            QVERIFY2(list.Items.at(i).startsWith(prefixes.at(i)), qPrintable(list.Items.at(i)));
        QCOMPARE(list.Items.last(), TDfuList::BrowseItem);
        QCOMPARE(list.SelectedEntry(), selected);
        if (selected < 0)
            QCOMPARE(list.ItemIndex, -1);
        // The same type again keeps the list (and the person's choice) unless autoselect says so.
        list.ItemIndex = int(list.Items.size()) - 1;
        QVERIFY(!list.Refresh(uint8_t(type), false));
        QVERIFY(list.BrowseSelected());
        // With autoselect on, the same type selects its own entry again, or nothing when it has
        // none.
        list.Refresh(uint8_t(type), true);
        QCOMPARE(list.SelectedEntry(), selected);
        // DisplayText does not return the item's stored "NNN=" form: the shown text of the first
        // item does not start with its entry number's leading 0.
        QCOMPARE(TDfuList::DisplayText(list.Items.first()).startsWith(QLatin1String("0")), false);
    }

    void embeddedImagesRefusedWithoutReaderType()
    {
        // No image carries the family bytes 00 00 00: every embedded one is invalid for type 0.
        QTemporaryDir dir;
        QVERIFY(MakeCatalogFolder(dir.path(), {0, 1, 2, 3, 4, 5}));
        const TFirmwareCatalog c = TFirmwareCatalog::FromFolder(dir.path());
        for (int e = 0; e < 6; ++e) {
            QString text;
            QVERIFY(c.ImageText(e, text));
            TFirmwareImage image;
            // Parse also refuses every embedded image for type 7.
            QVERIFY(!image.Parse(text, 0));
            QVERIFY(!image.Parse(text, 7));
        }
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("connected DX") << "" << 1 << true << "VOSK_v???.qfw";
        QTest::newRow("connected DX OSDP") << "" << 2 << true << "VoskOSDP_v???.qfw";
        QTest::newRow("connected Smart") << "" << 3 << true << "VoskSmart_v???.qfw";
        QTest::newRow("connected Smart OSDP") << "" << 4 << true << "VoskSmartOSDP_v???.qfw";
        QTest::newRow("connected ZENTA") << "" << 9 << true << "ZENTA_v???.qfw";
        QTest::newRow("connected ZENTA OSDP") << "" << 10 << true << "ZENTAOSDP_v???.qfw";
        QTest::newRow("connected TRAXID") << "" << 5 << true << "*.qfw";
        QTest::newRow("offline from ZENTA name") << "/fw/ZENTA_v174.qfw" << 9 << false << "ZENTA_v???.qfw";
        QTest::newRow("offline from Vosk name") << "/fw/VoskSmart_v154b.qfw" << 0 << false << "VoskSmart_v???b.qfw";
        QTest::newRow("offline, case matters") << "/fw/zenta_v174.qfw" << 9 << false << "";
        QTest::newRow("offline, too short") << "/fw/ZENTA_v17" << 9 << false << "";
        QTest::newRow("offline, other name") << "/fw/firmware.qfw" << 9 << false << "";
    }
    void pattern()
    {
        QFETCH(QString, current);
        QFETCH(int, type);
        QFETCH(bool, connected);
        QFETCH(QString, pattern);
        QCOMPARE(FirmwareFilePattern(current, uint8_t(type), connected), pattern);
    }

    void guess()
    {
        QTemporaryDir files;
        QTemporaryDir program;
        // Creates an empty file; only its name matters to the guessing.
        auto touch = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(files.filePath("ZENTA_v176.qfw")));
        QVERIFY(touch(files.filePath("ZENTA_v174.qfw")));
        QVERIFY(touch(program.filePath("VoskSmart_v154.qfw")));
        // An existing file stays.
        QCOMPARE(GuessFirmwareFile(files.filePath("ZENTA_v176.qfw"), 9, true, program.path()), files.filePath("ZENTA_v176.qfw"));
        // A missing one: the first match of the folder (by name, no version ordering).
        QCOMPARE(GuessFirmwareFile(files.filePath("ZENTA_v180.qfw"), 9, true, program.path()), files.filePath("ZENTA_v174.qfw"));
        // Nothing in the folder: the program's folder.
        QCOMPARE(GuessFirmwareFile(files.filePath("old.qfw"), 3, true, program.path()), program.filePath("VoskSmart_v154.qfw"));
        // Nothing anywhere: the folder alone.
        QCOMPARE(GuessFirmwareFile(files.filePath("old.qfw"), 2, true, program.path()), files.path() + QLatin1Char('/'));
        // Not connected: the pattern comes from the name.
        QCOMPARE(GuessFirmwareFile(files.filePath("ZENTA_v999.qfw"), 0, false, program.path()), files.filePath("ZENTA_v174.qfw"));
    }
};

ZTEST_REGISTER(TestDfuList)
#include "tst_dfulist.moc"
