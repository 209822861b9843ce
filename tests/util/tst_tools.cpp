// CRC-16, hexadecimal text, list search, the settings folder and the reader identity texts.
#include "TestRegistry.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

// Checks of the CRC-16 helpers, hex text conversion, byte and command search, integer parsing, the
// version and model texts, and the folder lookups.
class TestTools : public QObject {
    Q_OBJECT
private slots:
    // The globals are reset before and after each test, so values such as FirmwareVersion or
    // ReaderCapabilities set by one test do not reach the next.
    void init() { ResetGlobals(); }
    void cleanup() { ResetGlobals(); }

    void crc16_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("poly");
        QTest::addColumn<QByteArray>("data");
        // The expected 16-bit result; the columns are int so they can hold the hex values as
        // written.
        QTest::addColumn<int>("crc");
        // Published check values of the CRC-16 catalogue for "123456789".
        QTest::newRow("CCITT-FALSE (bootloader)") << 0xFFFF << 0x1021 << QByteArray("123456789") << 0x29B1;
        QTest::newRow("XMODEM") << 0x0000 << 0x1021 << QByteArray("123456789") << 0x31C3;
        QTest::newRow("AUG-CCITT (OSDP start value)") << 0x1D0F << 0x1021 << QByteArray("123456789") << 0xE5CC;
        // With no bytes the start value comes back unchanged.
        QTest::newRow("no bytes give the start value") << 0x1D0F << 0x1021 << QByteArray() << 0x1D0F;
    }
    void crc16()
    {
        QFETCH(int, start);
        QFETCH(int, poly);
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(CalcCRC16(uint16_t(start), uint16_t(poly), reinterpret_cast<const uint8_t *>(data.constData()),
                           int(data.size())),
                 uint16_t(crc));
    }

    void appendCrcPutsHighByteFirst()
    {
        // Nine ASCII digits, then three 0xEE guard bytes; the rest of the array is zero.
        uint8_t buf[16] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xEE, 0xEE, 0xEE};
        int len = 9;
        // The CRC of the first len bytes is written after them and len grows by 2: 0x29B1, the
        // value of the CCITT-FALSE row, becomes 0x29 then 0xB1.
        AppendCRC16(0xFFFF, 0x1021, buf, len);
        QCOMPARE(len, 11);
        QCOMPARE(buf[9], uint8_t(0x29));
        QCOMPARE(buf[10], uint8_t(0xB1));
        // The byte after the CRC must stay untouched.
        QCOMPARE(buf[11], uint8_t(0xEE));
        // The check runs over all 11 bytes, CRC included, and accepts the frame.
        QVERIFY(CheckCRC16(0xFFFF, 0x1021, buf, len));
    }

    // Frames of the OSDP link and the bootloader may be longer than 255 bytes: every byte
    // must count, also past the 255th.
    void crcCoversFramesBeyond255Bytes()
    {
        // 598 data bytes plus the 2 CRC bytes fill the 600 bytes.
        std::vector<uint8_t> frame(600);
        for (size_t i = 0; i < 598; ++i)
            frame[i] = uint8_t(i * 7 + 3);
        int len = 598;
        AppendCRC16(0x1D0F, 0x1021, frame.data(), len);
        QCOMPARE(len, 600);
        QVERIFY(CheckCRC16(0x1D0F, 0x1021, frame.data(), len));
        // Flipping one bit at index 400, past the 255th byte, must make the check fail.
        frame[400] ^= 0x01;
        QVERIFY(!CheckCRC16(0x1D0F, 0x1021, frame.data(), len));
    }

    void checkCrc_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ok");
        // Frames of fewer than three bytes are refused whatever they hold.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("one byte") << QByteArray("\x1D", 1) << false;
        // Two bytes could only be a CRC of nothing: too short to be a frame.
        QTest::newRow("count 2, CRC of nothing") << QByteArray("\x1D\x0F", 2) << false;
        // "123456789" followed by 0xE5 0xCC, the check value of start 0x1D0F with the high byte
        // first, is accepted.
        QTest::newRow("good") << QByteArray("123456789\xE5\xCC") << true;
        // The same two bytes with the low byte first are refused.
        QTest::newRow("bytes swapped") << QByteArray("123456789\xCC\xE5") << false;
        QTest::newRow("data damaged") << QByteArray("123456780\xE5\xCC") << false;
    }
    void checkCrc()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ok);
        QCOMPARE(CheckCRC16(0x1D0F, 0x1021, reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size())),
                 ok);
    }

    void crcWithoutBufferIsHarmless()
    {
        // A null buffer with length 10 reads nothing and returns the start value.
        QCOMPARE(CalcCRC16(0x1234, 0x1021, nullptr, 10), uint16_t(0x1234));
        QVERIFY(!CheckCRC16(0x1234, 0x1021, nullptr, 10));
        int len = 3;
        // Appending to a null buffer leaves len at 3.
        AppendCRC16(0x1234, 0x1021, nullptr, len);
        QCOMPARE(len, 3);
    }

    void bytesToHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("spaced");
        QTest::addColumn<QString>("text");
        // Spaced output puts one blank between bytes and none at the end, with upper-case digits.
        QTest::newRow("spaced") << QByteArray("\x01\xAB") << true << "01 AB";
        QTest::newRow("plain") << QByteArray("\x01\xAB") << false << "01AB";
        QTest::newRow("one byte spaced, no trailing blank") << QByteArray("\x0F") << true << "0F";
        QTest::newRow("zero bytes kept") << QByteArray("\x00\x00", 2) << false << "0000";
        QTest::newRow("empty") << QByteArray() << true << "";
    }
    void bytesToHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, spaced);
        QFETCH(QString, text);
        QCOMPARE(BytesToHex(bytes, spaced), text);
        // The pointer-and-length form must give the same text as the QByteArray form.
        QCOMPARE(BytesToHex(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), spaced), text);
    }

    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each "0x" is removed and blanks are skipped before the digits are paired.
        QTest::newRow("0x prefixes and blank") << "0x01 0xab" << QByteArray("\x01\xAB");
        // Digits pair from the left; the lone last digit C becomes 0x0C.
        QTest::newRow("odd length: last digit alone") << "ABC" << QByteArray("\xAB\x0C");
        // A pair with any non-hex character becomes 0 instead of being skipped.
        QTest::newRow("not hex gives 0") << "G1" << QByteArray("\x00", 1);
        QTest::newRow("half hex pair gives 0") << "1G" << QByteArray("\x00", 1);
        // "0X" is not removed, so the pair "0X" gives 0 and "1F" gives 0x1F.
        QTest::newRow("upper-case 0X is not a prefix") << "0X1F" << QByteArray("\x00\x1F", 2);
        // Removing "0x" from "00x1" leaves "01", which is one byte 0x01.
        QTest::newRow("0x removed wherever it stands") << "00x1" << QByteArray("\x01");
        QTest::newRow("blanks only") << "   " << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("single bad last char") << "12Z" << QByteArray("\x12\x00", 2);
        // The non-ASCII character pairs with '1' to give 0, then "FF" gives 0xFF.
        QTest::newRow("wide characters") << QString::fromUtf8("\xC3\xA9""1FF") << QByteArray("\x00\xFF", 2);
    }
    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexToBytes(text), bytes);
        uint8_t buf[16];
        // 16 bytes hold every row, so the buffer form must write the same bytes, and n is how many
        // it wrote.
        const int n = HexToBytes(text, buf, int(sizeof buf));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buf), n), bytes);
    }

    void hexToBytesStopsAtCapacity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("bytes");
        // The capacity bounds the bytes written: 3 of the 5 pairs.
        QTest::newRow("longer than buffer") << "0102030405" << 3 << QByteArray("\x01\x02\x03");
        // The lone last '0' becomes the third byte and just fills the capacity.
        QTest::newRow("odd text, exact fit") << "01020" << 3 << QByteArray("\x01\x02\x00", 3);
        // Zero or negative capacity writes nothing and returns 0.
        QTest::newRow("zero capacity") << "0102" << 0 << QByteArray();
        QTest::newRow("negative capacity") << "0102" << -5 << QByteArray();
        QTest::newRow("long text") << QString(5000, QLatin1Char('F')) << 4 << QByteArray(4, '\xFF');
    }
    void hexToBytesStopsAtCapacity()
    {
        QFETCH(QString, text);
        QFETCH(int, capacity);
        QFETCH(QByteArray, bytes);
        // Writing starts at offset 4 of a buffer filled with 0xEE, so writes before or past the
        // allowed bytes show up.
        uint8_t buf[12];
        std::fill(std::begin(buf), std::end(buf), uint8_t(0xEE));
        const int n = HexToBytes(text, buf + 4, capacity);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buf + 4), n), bytes);
        // A negative capacity counts as zero bytes that may change.
        const int used = qMax(capacity, 0);
        for (int i = 0; i < 12; ++i)
            if (i < 4 || i >= 4 + used)
                QCOMPARE(buf[i], uint8_t(0xEE));
        // A null buffer returns 0 even with a capacity of 10.
        QCOMPARE(HexToBytes(text, nullptr, 10), 0);
    }

    void findByte()
    {
        const uint8_t data[] = {5, 0, 7, 0};
        // The index of the first match is returned: 0 is at index 1 and also at index 3.
        QCOMPARE(FindByte(data, 4, 0), 1);
        QCOMPARE(FindByte(data, 4, 7), 2);
        QCOMPARE(FindByte(data, 4, 9), -1);
        // Length 1 searches data[0] only, so the 0 at index 1 is not found.
        QCOMPARE(FindByte(data, 1, 0), -1);
        QCOMPARE(FindByte(nullptr, 4, 0), -1);
    }

    void findCommand_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("index");
        // The index of the first entry that starts with the prefix is returned; the entry may
        // carry more bytes after it.
        QTest::newRow("with payload") << "0420" << QStringList{"0102", "042001FF"} << 1;
        QTest::newRow("first match wins") << "01" << QStringList{"0102", "0103"} << 0;
        QTest::newRow("absent") << "0421" << QStringList{"0102", "0420"} << -1;
        // An entry shorter than the prefix never matches.
        QTest::newRow("entry shorter than prefix") << "0420" << QStringList{"04"} << -1;
        QTest::newRow("empty list") << "0420" << QStringList() << -1;
    }
    void findCommand()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, list);
        QFETCH(int, index);
        QCOMPARE(FindCommand(prefix, list), index);
    }

    void tryStrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "123" << true << 123;
        QTest::newRow("negative") << "-123" << true << -123;
        QTest::newRow("plus") << "+7" << true << 7;
        // $, 0x and 0X all start hex; hex of eight digits wraps to a negative int, while hex above
        // 32 bits fails.
        QTest::newRow("dollar hex") << "$1F" << true << 31;
        QTest::newRow("0x hex") << "0x1f" << true << 31;
        QTest::newRow("0X hex") << "0X1F" << true << 31;
        QTest::newRow("hex wraps at 32 bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex above 32 bits") << "0x100000000" << false << 0;
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        QTest::newRow("int min") << "-2147483648" << true << int(0x80000000u);
        // Decimal does not wrap: one above the int maximum fails.
        QTest::newRow("above int max") << "2147483648" << false << 0;
        QTest::newRow("prefix only") << "$" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        // The whole text must be the number: a leading blank, a decimal point or two signs fail.
        QTest::newRow("blank around") << " 5" << false << 0;
        QTest::newRow("decimal point") << "1.5" << false << 0;
        QTest::newRow("two signs") << "--1" << false << 0;
    }
    void tryStrToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        QCOMPARE(TryStrToInt(text, v), ok);
        // The value is checked only when parsing succeeds.
        if (ok)
            QCOMPARE(v, value);
    }

    void versionText_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "v0.00";
        // The part above the low byte is printed in hex, then a dot and the low byte as two
        // upper-case hex digits: 0x168 gives "v1.68" and 0x1000 gives "v10.00".
        QTest::newRow("1.68") << 0x168 << "v1.68";
        QTest::newRow("2.05") << 0x205 << "v2.05";
        QTest::newRow("upper-case hex") << 0x1AB << "v1.AB";
        QTest::newRow("two-digit major") << 0x1000 << "v10.00";
    }
    void versionText()
    {
        QFETCH(int, version);
        QFETCH(QString, text);
        QCOMPARE(VersionText(version), text);
    }

    void firmwareAtLeast()
    {
        // FirmwareAtLeast compares the global FirmwareVersion with its argument; equal counts as
        // at least.
        FirmwareVersion = 0x174;
        QVERIFY(FirmwareAtLeast(0x174));
        QVERIFY(FirmwareAtLeast(0x168));
        QVERIFY(!FirmwareAtLeast(0x175));
        FirmwareVersion = 0;
        // With FirmwareVersion 0 even version 1 is not reached.
        QVERIFY(!FirmwareAtLeast(1));
    }

    void modelName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("caps");
        QTest::addColumn<QString>("name");
        // Type 0 and types above 10 give an empty name.
        QTest::newRow("none") << 0 << 0 << "";
        // For type 1 capability bit 0x08 adds the -QR suffix: 0xF7 lacks only that bit, while 255
        // and 0x08 have it.
        QTest::newRow("DX, no reader yet (caps 255)") << 1 << 255 << "VOSK DX-QR";
        QTest::newRow("DX without QR") << 1 << 0xF7 << "VOSK DX";
        QTest::newRow("DX with QR") << 1 << 0x08 << "VOSK DX-QR";
        QTest::newRow("DX OSDP") << 2 << 0 << "VOSK DX (OSDP)";
        // For types 3 and 9 the same bit adds nothing to the name.
        QTest::newRow("Smart") << 3 << 0x08 << "VOSK Smart";
        QTest::newRow("Smart OSDP") << 4 << 0 << "VOSK Smart (OSDP)";
        QTest::newRow("DX TRAXID") << 5 << 0 << "VOSK DX - TRAXID";
        QTest::newRow("DX TRAXID OSDP") << 6 << 0 << "VOSK DX - TRAXID (OSDP)";
        QTest::newRow("Smart TRAXID") << 7 << 0 << "VOSK Smart - TRAXID";
        QTest::newRow("Smart TRAXID OSDP") << 8 << 0 << "VOSK Smart - TRAXID (OSDP)";
        QTest::newRow("ZENTA") << 9 << 0x08 << "ZENTA";
        QTest::newRow("ZENTA OSDP") << 10 << 0 << "ZENTA (OSDP)";
        QTest::newRow("eleven") << 11 << 0 << "";
        QTest::newRow("255") << 255 << 0 << "";
    }
    void modelName()
    {
        QFETCH(int, type);
        QFETCH(int, caps);
        QFETCH(QString, name);
        // ReaderCapabilities is set before the call because the name of type 1 depends on it.
        ReaderCapabilities = uint8_t(caps);
        QCOMPARE(ModelName(uint8_t(type)), name);
    }

    void typeGroups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("groups");  // Z = ZENTA, D = DX, O = OSDP, T = TRAXID
        // groups[t] is the expected set for type t, for example "DOT" for type 6; types 0, 3 and
        // 11 belong to none.
        const char *groups[] = {"", "D", "DO", "", "O", "DT", "DOT", "T", "OT", "Z", "ZO", ""};
        for (int t = 0; t <= 11; ++t)
            QTest::addRow("type %d", t) << t << QString::fromLatin1(groups[t]);
        QTest::newRow("type 255") << 255 << "";
    }
    void typeGroups()
    {
        QFETCH(int, type);
        QFETCH(QString, groups);
        // Each predicate must be true exactly when its letter is in the expected set.
        QCOMPARE(IsZentaModel(uint8_t(type)), groups.contains('Z'));
        QCOMPARE(IsDxModel(uint8_t(type)), groups.contains('D'));
        QCOMPARE(IsOsdpModel(uint8_t(type)), groups.contains('O'));
        QCOMPARE(IsTraxIdModel(uint8_t(type)), groups.contains('T'));
    }

    void appDataFolderFollowsEnvironment()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // The old value and whether it was set are saved, so the variable can be restored or
        // removed at the end.
        const QByteArray old = qgetenv("ZENTA_APPDATA_DIR");
        const bool hadOld = qEnvironmentVariableIsSet("ZENTA_APPDATA_DIR");
        // encodeName gives the path in the local 8-bit encoding used for environment values.
        qputenv("ZENTA_APPDATA_DIR", QFile::encodeName(tmp.path()));
        // The folder from the variable, then the vendor and program subfolders, with native
        // separators and a trailing separator.
        const QString expected = QDir::toNativeSeparators(tmp.path() + "/ORVAN/ZENTA configuration tool/");

        // With false the path is returned but no folder is made.
        const QString notCreated = GetAppDataFolder("ORVAN", "ZENTA configuration tool", false);
        QCOMPARE(notCreated, expected);
        QVERIFY(!QFileInfo::exists(notCreated));

        // With true the same path is returned and the folder now exists.
        const QString created = GetAppDataFolder("ORVAN", "ZENTA configuration tool", true);
        QCOMPARE(created, expected);
        QVERIFY(QFileInfo(created).isDir());
        QVERIFY(created.endsWith(QDir::separator()));

        if (hadOld)
            qputenv("ZENTA_APPDATA_DIR", old);
        else
            qunsetenv("ZENTA_APPDATA_DIR");
    }

    void appDataFolderDefaultsToPerUserData()
    {
        const QByteArray old = qgetenv("ZENTA_APPDATA_DIR");
        const bool hadOld = qEnvironmentVariableIsSet("ZENTA_APPDATA_DIR");
        // The variable is removed during the call so the default location is used.
        qunsetenv("ZENTA_APPDATA_DIR");
        const QString path = GetAppDataFolder("ORVAN", "ZENTA configuration tool", false);
        // It is restored right after the call, before any check can end the test.
        if (hadOld)
            qputenv("ZENTA_APPDATA_DIR", old);
        QVERIFY(QDir::isAbsolutePath(path));
        // The default is an absolute per-user path ending in the same two subfolders.
        QVERIFY(path.endsWith(QDir::toNativeSeparators("/ORVAN/ZENTA configuration tool/")));
    }

    // The same program finds its file beside itself in the build folder and in the package's
    // data folder once installed; with none there, the path beside the program.
    void findProgramFile()
    {
        // A bin folder and a share folder under one root stand for an installed layout.
        QTemporaryDir root;
        const QString bin = root.filePath("usr/bin");
        const QString share = root.filePath("usr/share/zenta-config");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share));
        const QString name = QStringLiteral("zenta-config_WrapKey.json");
        // With neither file present, the path beside the program is returned although nothing is
        // there.
        QCOMPARE(FindProgramFile(name, bin), QDir(bin).filePath(name));
        // touch makes an empty file and reports whether it could be opened.
        auto touch = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(QDir(share).filePath(name)));
        // With only the share copy present, that copy is found.
        QCOMPARE(FindProgramFile(name, bin), QDir(share).filePath(name));
        QVERIFY(touch(QDir(bin).filePath(name)));
        // With both copies present, the one beside the program wins.
        QCOMPARE(FindProgramFile(name, bin), QDir(bin).filePath(name));
    }
};

ZTEST_REGISTER(TestTools)
#include "tst_tools.moc"
