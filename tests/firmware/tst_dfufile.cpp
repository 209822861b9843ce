// The .qfw image file: records, the header's family bytes and mode, and every rule that makes
// a file invalid.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "firmware/UDFU.h"

#include <QTemporaryDir>

// Data-driven tests of TFirmwareImage::Parse, the header fields it keeps, the reader-type family
// table and ReadFirmwareText; Qt Test runs each slot once per row of its _data table.
class TestDfuFile : public QObject {
    Q_OBJECT
private slots:
    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("badLine");
        // rec16 is one data record: the '!' mark and then 32 hex digits, which is 16 bytes. 16
        // bytes has an exact length code, so the record is valid in every row that uses it.
        const QString rec16 = QStringLiteral("!") + QString(32, QLatin1Char('A')) + QLatin1Char('\n');
        // The header "?0000025A00" holds five bytes. The first three, 00 00 02, are the family
        // bytes type 9 expects, and the fifth is the mode byte. badLine is 0 in every row that has
        // no faulty line.
        QTest::newRow("header and records") << "?0000025A00\n" + rec16 + rec16 << 9 << true << 2 << 0;
        QTest::newRow("CR LF and empty lines") << "?0000025A00\r\n\r\n" + rec16 + "\r\n" << 1 << true << 1 << 0;
        QTest::newRow("0x and blanks in a record") << QStringLiteral("!0x01 0x02 0x03\n") << 9 << true << 1 << 0;
        // With no header line, type 9 still passes, so the family check only takes effect when a
        // header is present.
        QTest::newRow("no header accepted") << rec16 << 9 << true << 1 << 0;
        // An empty file is invalid, yet InvalidLine stays 0, since no single line is at fault.
        QTest::newRow("empty file") << QString() << 9 << false << 0 << 0;
        QTest::newRow("only empty lines") << QStringLiteral("\n\r\n\n") << 9 << false << 0 << 0;
        // Family bytes: 00 00 03 belongs to VOSK Smart readers, not to VOSK DX ones.
        QTest::newRow("Smart family, DX reader") << "?0000035A00\n" + rec16 << 1 << false << 0 << 1;
        QTest::newRow("Smart family, Smart reader") << "?0000035A00\n" + rec16 << 3 << true << 1 << 0;
        QTest::newRow("Smart family, Smart OSDP reader") << "?0000035A00\n" + rec16 << 4 << true << 1 << 0;
        QTest::newRow("ZENTA family, DX reader") << "?0000025A00\n" + rec16 << 1 << true << 1 << 0;
        QTest::newRow("any family, no reader") << "?0000025A00\n" + rec16 << 0 << false << 0 << 1;
        QTest::newRow("TRAXID reader takes family 0") << "?0000005A00\n" + rec16 << 5 << true << 1 << 0;
        QTest::newRow("header of 4 bytes") << "?0000025A\n" + rec16 << 9 << false << 0 << 1;
        QTest::newRow("header of 6 bytes") << "?0000025A0000\n" + rec16 << 9 << false << 0 << 1;
        // Records read before a fault stay in the lists (1 here), while InvalidLine gives the line
        // of the fault, counted from 1.
        QTest::newRow("unknown mark") << rec16 + "#00\n" << 9 << false << 1 << 2;
        QTest::newRow("blank before the mark") << " " + rec16 << 9 << false << 0 << 1;
        QTest::newRow("empty data record") << QStringLiteral("!\n") << 9 << false << 0 << 1;
        // 54 bytes (108 digits) is the longest record that passes; 55 bytes is refused, just as
        // BuildBootFrame refuses a 55-byte payload.
        QTest::newRow("record of 54 bytes") << "!" + QString(108, QLatin1Char('1')) << 9 << true << 1 << 0;
        QTest::newRow("record of 55 bytes") << "!" + QString(110, QLatin1Char('1')) << 9 << false << 0 << 1;
        // The length code cannot say these lengths exactly.
        QTest::newRow("record of 8 bytes") << "!" + QString(16, QLatin1Char('1')) << 9 << false << 0 << 1;
        QTest::newRow("record of 15 bytes") << "!" + QString(30, QLatin1Char('1')) << 9 << false << 0 << 1;
        QTest::newRow("record of 24 bytes") << "!" + QString(48, QLatin1Char('1')) << 9 << false << 0 << 1;
        QTest::newRow("record of 47 bytes") << "!" + QString(94, QLatin1Char('1')) << 9 << false << 0 << 1;
        // 7 and 32 bytes have exact codes (07h and 10h), so they pass.
        QTest::newRow("record of 7 bytes") << "!" + QString(14, QLatin1Char('1')) << 9 << true << 1 << 0;
        QTest::newRow("record of 32 bytes") << "!" + QString(64, QLatin1Char('1')) << 9 << true << 1 << 0;
        // A damaged digit must not become a zero byte in the reader's flash.
        QTest::newRow("digit not hex") << QStringLiteral("!00112G\n") << 9 << false << 0 << 1;
        QTest::newRow("odd digit count") << QStringLiteral("!00112\n") << 9 << false << 0 << 1;
        QTest::newRow("reading stops at the first fault") << rec16 + "x\n" + rec16 << 9 << false << 1 << 2;
    }
    // Each accepted record is kept twice, as bytes in Records and as text in MyData, so both lists
    // must hold the row's record count.
    void validity()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, valid);
        QFETCH(int, records);
        QFETCH(int, badLine);
        TFirmwareImage image;
        QCOMPARE(image.Parse(text, uint8_t(type)), valid);
        QCOMPARE(image.Records.size(), records);
        QCOMPARE(image.MyData.size(), records);
        QCOMPARE(image.InvalidLine, badLine);
    }

    void header_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("unlock");
        QTest::addColumn<int>("mode");
        // Mode byte 00 in the header: command 6 carries 01; anything else: 00.
        QTest::newRow("mode 00") << "?0000025A00\n!01" << QByteArray::fromHex("0000025A") << 1;
        QTest::newRow("mode 01") << "?0000021701\n!01" << QByteArray::fromHex("00000217") << 0;
        QTest::newRow("mode FF") << "?00000217FF\n!01" << QByteArray::fromHex("00000217") << 0;
        // Without a header the unlock bytes are all zero and the mode comes out as 1, the same as
        // for a header whose mode byte is 00.
        QTest::newRow("no header: zeros and 01") << "!01" << QByteArray::fromHex("00000000") << 1;
    }
    void header()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, unlock);
        QFETCH(int, mode);
        TFirmwareImage image;
        QVERIFY(image.Parse(text, 9));
        // UnlockBytes holds the header's first four bytes in file order, compared here as raw
        // bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.UnlockBytes.data()), 4), unlock);
        QCOMPARE(int(image.ModeByte), mode);
    }

    void recordsInOrder()
    {
        const TTestImage img = TTestImage::Make(50, 32);
        TFirmwareImage image;
        QVERIFY(image.Parse(img.Text, 10));
        QCOMPARE(image.Records, img.Records);
        // MyData holds each record as uppercase hex without the '!' mark, so its first entry is
        // the first record's bytes in hex.
        QCOMPARE(image.MyData.first(), QString::fromLatin1(img.Records.first().toHex().toUpper()));
    }

    void familyTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("entry");
        // entry is the index of the embedded image for a type, or -1 when there is none. Types 0,
        // 5 and 8 have family 00 00 00 and no image. The plain and OSDP variant of each reader
        // line share family bytes but have entries of their own.
        QTest::newRow("0 none") << 0 << QByteArray::fromHex("000000") << -1;
        QTest::newRow("1 DX") << 1 << QByteArray::fromHex("000002") << 2;
        QTest::newRow("2 DX OSDP") << 2 << QByteArray::fromHex("000002") << 3;
        QTest::newRow("3 Smart") << 3 << QByteArray::fromHex("000003") << 4;
        QTest::newRow("4 Smart OSDP") << 4 << QByteArray::fromHex("000003") << 5;
        QTest::newRow("5 TRAXID") << 5 << QByteArray::fromHex("000000") << -1;
        QTest::newRow("8 TRAXID") << 8 << QByteArray::fromHex("000000") << -1;
        QTest::newRow("9 ZENTA") << 9 << QByteArray::fromHex("000002") << 0;
        QTest::newRow("10 ZENTA OSDP") << 10 << QByteArray::fromHex("000002") << 1;
    }
    void familyTable()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, family);
        QFETCH(int, entry);
        const auto f = FamilyBytes(uint8_t(type));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.data()), 3), family);
        QCOMPARE(EmbeddedEntryOf(uint8_t(type)), entry);
    }

    void readFile()
    {
        // QTemporaryDir removes the folder and the saved file when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ZENTA_v176.qfw"));
        QVERIFY(TTestImage::Make(3).Save(path));
        QString text;
        QVERIFY(ReadFirmwareText(path, text));
        TFirmwareImage image;
        QVERIFY(image.Parse(text, 9));
        QCOMPARE(image.Records.size(), 3);
        // ReadFirmwareText returns false for a missing file and for an empty path; the contents of
        // text after a failure are not checked.
        QVERIFY(!ReadFirmwareText(dir.filePath(QStringLiteral("missing.qfw")), text));
        QVERIFY(!ReadFirmwareText(QString(), text));
    }
};

ZTEST_REGISTER(TestDfuFile)
#include "tst_dfufile.moc"
