// Key update files: the RFC 3394 wrap (against the RFC's vector and OpenSSL), the files and their
// sizes, opening them with the right and a wrong wrap key, loading a file to send, the wrap key
// file, new master keys and the transfer's commands and messages.
#include "TestRegistry.h"

#include "OpenSslRef.h"
#include "keys/UCryptFile.h"
#include "keys/UKeyGenerate.h"
#include "keys/UKeyUpdate.h"
#include "keys/USecureZero.h"
#include "util/UPrompts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Copies the first 16 bytes of `bytes` into a zero-initialised key, so the caller must pass at
// least 16 bytes; every caller here passes 16 random or hex-decoded bytes.
TAesKey keyOf(const QByteArray &bytes)
{
    TAesKey k{};
    std::memcpy(k.data(), bytes.constData(), 16);
    return k;
}

QByteArray fromHex(const char *hex) { return QByteArray::fromHex(hex); }

// Our wrap of `data` (whole 64-bit blocks) with the initial value `iv`.
QByteArray ourWrap(const QByteArray &kek, const QByteArray &iv, const QByteArray &data)
{
    // The initial value goes in front so the buffer has the in-place layout the wrap works on: 8
    // bytes of initial value, then n blocks of data. For 16 bytes of data n is 2 and the result is
    // 24 bytes.
    QByteArray buf = iv + data;
    KeyWrap(keyOf(kek), reinterpret_cast<uint8_t *>(buf.data()), int(data.size() / 8));
    return buf;
}

// The 8 bytes contain zero bytes, so the length is given explicitly; a plain C-string constructor
// would stop at the first zero. fromRawData does not copy, but it points at a string literal,
// which lives for the whole program.
QByteArray ivVosk() { return QByteArray::fromRawData("VOSK\x01\x00\x00\x00", 8); }

// Each byte is drawn uniformly from 0 to 255, so every run tests fresh wrap keys and key data
// rather than fixed ones.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Gives 16 random bytes as 32 upper-case hex digits, the form the key fields hold and the file
// lines use.
QString randomKey() { return QString::fromLatin1(randomBytes(16).toHex().toUpper()); }

// Opening WriteOnly replaces any earlier content; the file is flushed and closed when `f` goes out
// of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a test comparing its content fails on
    // the comparison instead of stopping here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pairs each key with a channel tag, starting at index `tagsFrom` and wrapping after four. For
// example, `tagsFrom` 3 with two keys gives the tags at indexes 3 and 0. With the default of 0,
// key i gets the tag of channel i.
QList<TKeyInfo> entries(const QStringList &keys, int tagsFrom = 0)
{
    QList<TKeyInfo> list;
    for (int i = 0; i < keys.size(); ++i)
        list.append(TKeyInfo{KeyChannelTags[(tagsFrom + i) % 4], keys[i]});
    return list;
}

// Copies of the buffers the secure-zero helper wipes while a watch is alive, as they were just
// before the wipe.
QList<QByteArray> &wipedBuffers()
{
    // A function-local static, so the list exists before the hook first fires and is the one list
    // shared by recordWipe and TWipeWatch.
    static QList<QByteArray> buffers;
    return buffers;
}

void recordWipe(const void *data, size_t size)
{
    // Copies `size` bytes from `data` as the hook is called, so the copy keeps the content the
    // buffer had at that moment.
    wipedBuffers() << QByteArray(static_cast<const char *>(data), qsizetype(size));
}

// Installs the recording hook for its lifetime and removes it on destruction. The destructor also
// clears the shared list, so callers must take Wiped() inside the watch's scope, as
// keyBuffersWiped does. Since the list is shared, only one watch should be alive at a time.
struct TWipeWatch {
    TWipeWatch()
    {
        wipedBuffers().clear();
        SetSecureZeroHook(&recordWipe);
    }
    ~TWipeWatch()
    {
        SetSecureZeroHook(nullptr);
        wipedBuffers().clear();
    }
    QList<QByteArray> Wiped() const { return wipedBuffers(); }
};

} // namespace

// Each private slot is run as a test; a slot whose name ends in `_data` supplies the rows for the
// slot of the same name, which reads them with QFETCH.
class TestKeyUpdate : public QObject {
    Q_OBJECT
private slots:
    // ---- The wrap

    // RFC 3394 section 4.1: 128 bits of key data with a 128-bit key and the standard initial value.
    void rfcVector()
    {
        const QByteArray kek = fromHex("000102030405060708090A0B0C0D0E0F");
        const QByteArray data = fromHex("00112233445566778899AABBCCDDEEFF");
        // 24 bytes: the 8-byte integrity block followed by the two wrapped data blocks.
        const QByteArray expected = fromHex("1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5");
        const QByteArray wrapped = ourWrap(kek, fromHex("A6A6A6A6A6A6A6A6"), data);
        // Comparing upper-case hex gives readable output if the bytes differ.
        QCOMPARE(wrapped.toHex().toUpper(), expected.toHex().toUpper());
        QByteArray back = wrapped;
        // Unwraps in place with n = 2, which restores the initial value in the first 8 bytes and
        // the key data after it.
        KeyUnwrap(keyOf(kek), reinterpret_cast<uint8_t *>(back.data()), 2);
        QCOMPARE(back.left(8), fromHex("A6A6A6A6A6A6A6A6"));
        QCOMPARE(back.mid(8), data);
    }

    // OpenSSL's key wrap, a second implementation, agrees for every length a file can have,
    // with the standard and with our initial value, both ways.
    void matchesOpenSsl_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("vosk");
        // Data lengths in blocks: 2 fits the 24-byte file of an 8-byte key. 3, 7 and 10 give the
        // 32, 64 and 88-byte files of one, three and four keys once the 8-byte integrity block is
        // added. 63 gives the 512-byte limit that ReadKeyFileData accepts.
        for (int n : {2, 3, 7, 10, 63})
            for (bool vosk : {false, true})
                QTest::addRow("%d blocks, %s", n, vosk ? "VOSK" : "A6") << n << vosk;
    }
    void matchesOpenSsl()
    {
        QFETCH(int, blocks);
        QFETCH(bool, vosk);
        const QByteArray iv = vosk ? ivVosk() : fromHex("A6A6A6A6A6A6A6A6");
        const QByteArray kek = randomBytes(16);
        const QByteArray data = randomBytes(8 * blocks);
        const QByteArray wrapped = ourWrap(kek, iv, data);
        // The first check compares our wrap to OpenSSL's. The second has OpenSSL unwrap our output
        // back to the data, so each direction is checked against the other implementation.
        QCOMPARE(wrapped, ossl::aes128Wrap(kek, iv, data, true));
        QCOMPARE(ossl::aes128Wrap(kek, iv, wrapped, false), data);
    }

    // ---- Files

    // The examples: one key 2 lines of 32 digits, three keys 4 lines, four keys 5 lines and a
    // half line; keys of 8 and 32 bytes fit as well. Every line is "$" and upper-case hex, CR LF.
    void fileSizes_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("lineDigits");
        // 32 bytes are 64 hex digits. At 32 digits (16 bytes) per line that gives two lines; the
        // four-key 88 bytes give five full lines and one of 16 digits.
        QTest::newRow("one key") << QStringList{randomKey()} << 32 << QList<int>{32, 32};
        QTest::newRow("three keys") << QStringList{randomKey(), randomKey(), randomKey()} << 64 << QList<int>{32, 32, 32, 32};
        QTest::newRow("four keys") << QStringList{randomKey(), randomKey(), randomKey(), randomKey()} << 88
                                   << QList<int>{32, 32, 32, 32, 32, 16};
        QTest::newRow("8-byte key") << QStringList{QStringLiteral("0011223344556677")} << 24 << QList<int>{32, 16};
        QTest::newRow("32-byte key") << QStringList{randomKey() + randomKey()} << 48 << QList<int>{32, 32, 32};
    }
    void fileSizes()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, bytes);
        QFETCH(QList<int>, lineDigits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        QString error;
        // The wrap key is random, so only the layout of the output is checked, not its bytes.
        QVERIFY(SaveKeys(path, keyOf(randomBytes(16)), entries(keys), error));
        QVERIFY(error.isEmpty());
        const QByteArray text = readFile(path);
        QVERIFY(text.endsWith("\r\n"));
        QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
        // The file ends in CR LF, so splitting leaves an empty last element. It is removed here
        // and checked to be empty, so `lines` holds only the real lines.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), lineDigits.size());
        int total = 0;
        static const QRegularExpression line(QStringLiteral("^\\$[0-9A-F]+$"));
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(line.match(lines[i]).hasMatch(), qPrintable(lines[i]));
            // The size minus one leaves out the "$"; each pair of digits is one byte, so the sum
            // over the lines must equal the expected file size.
            QCOMPARE(int(lines[i].size()) - 1, lineDigits[i]);
            total += lineDigits[i] / 2;
        }
        QCOMPARE(total, bytes);
    }

    // Keys of a length the format does not know, or not hex, are left out; with none left
    // nothing is written.
    void entriesLeftOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        QString error;
        const TAesKey kek = keyOf(randomBytes(16));
        // An empty list of keys fails.
        QVERIFY(!SaveKeys(path, kek, {}, error));
        // "0011" is 2 bytes, a length the format does not know; 32 'G's are not hex; 31 digits are
        // an odd count. All three are left out, so the save fails without a message and creates no
        // file.
        QVERIFY(!SaveKeys(path, kek, entries({QStringLiteral("0011"), QString(32, QLatin1Char('G')), QString(31, QLatin1Char('A'))}), error));
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(path));
        // One good key among them gives the one-key file.
        QVERIFY(SaveKeys(path, kek, entries({QStringLiteral("0011"), randomKey()}), error));
        QCOMPARE(readFile(path).count('\n'), 2);
    }

    // A file the tool wrote opens with its wrap key: every channel back in its field.
    void openWhatWasWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        const TAesKey kek = keyOf(randomBytes(16));
        const QStringList keys{randomKey(), randomKey(), randomKey(), randomKey()};
        QString error;
        QVERIFY(SaveKeys(path, kek, entries(keys), error));
        QByteArray data;
        QVERIFY(ReadKeyFileData(path, data, error));
        // Four keys give the 88-byte file seen in fileSizes.
        QCOMPARE(data.size(), 88);
        TMasterKeys got;
        // `entries` gave key i the tag of channel i, so each key must come back at its own index.
        QVERIFY(UnwrapKeyFile(data, kek, got));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(got[i], keys[i]);
    }

    // The generator's file, opened with the generator's wrap key: BLE, NFC and QR hold the same
    // key, TRAXID stays empty. The generator's key is the key of the passphrase "testkey1".
    void generatorFile()
    {
        const TAesKey wrap = GeneratorWrapKey();
        // The 16 bytes of the generator's wrap key are compared with the MD5 digest of the
        // passphrase.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(wrap.data()), 16), ossl::md5("testkey1"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.zkey"));
        const QString key = NewMasterKey();
        QString error;
        QVERIFY(SaveKeys(path, wrap, GeneratorEntries(key), error));
        // Four lines are 64 bytes, the size of a three-key file: GeneratorEntries gives three
        // entries by default.
        QCOMPARE(readFile(path).count('\n'), 4);
        QByteArray data;
        QVERIFY(ReadKeyFileData(path, data, error));
        TMasterKeys got;
        QVERIFY(UnwrapKeyFile(data, wrap, got));
        QCOMPARE(got[0], key);
        QCOMPARE(got[1], key);
        QCOMPARE(got[2], key);
        // The fourth channel gets no entry from the generator, so its field stays empty.
        QCOMPARE(got[3], QString());
    }

    // Another wrap key, a damaged file or key data wrapped with another initial value (under
    // the right wrap key) fails the check and leaves every field empty.
    void wrongKeyOrDamage_data()
    {
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<int>("flipByte");
        // `flipByte` indexes the wrapped data: 0 lies in the integrity block and 31 is the last
        // byte of a 32-byte one-key file; -1 flips nothing. A non-empty `iv` rewraps the same key
        // data with that initial value under the right key.
        QTest::addColumn<QByteArray>("iv");  // empty: the tool's own wrap
        QTest::newRow("other wrap key") << true << -1 << QByteArray();
        QTest::newRow("integrity block damaged") << false << 0 << QByteArray();
        QTest::newRow("last block damaged") << false << 31 << QByteArray();
        QTest::newRow("version 02") << false << -1 << QByteArray("VOSK\x02\x00\x00\x00", 8);
        QTest::newRow("version 00") << false << -1 << QByteArray("VOSK\x00\x00\x00\x00", 8);
        QTest::newRow("last byte not zero") << false << -1 << QByteArray("VOSK\x01\x00\x00\x01", 8);
        QTest::newRow("sixth byte not zero") << false << -1 << QByteArray("VOSK\x01\x80\x00\x00", 8);
        QTest::newRow("other letters") << false << -1 << QByteArray("VOSQ\x01\x00\x00\x00", 8);
    }
    void wrongKeyOrDamage()
    {
        QFETCH(bool, otherKey);
        QFETCH(int, flipByte);
        QFETCH(QByteArray, iv);
        const QByteArray kek = randomBytes(16);
        const QString key = randomKey();
        QByteArray data = WrapKeys(keyOf(kek), entries({key}));
        // One key gives 32 bytes: the 8-byte integrity block and three data blocks.
        QCOMPARE(data.size(), 32);
        if (!iv.isEmpty()) {
            // The key data of a one-key file by hand: BLE tag, length, key, terminator, zero fill.
            const QByteArray keyData = "\x1A\x10" + QByteArray::fromHex(key.toLatin1()) + QByteArray(6, '\0');
            // This proves the hand-built key data is exactly what WrapKeys wrapped, so in the next
            // step the initial value is the only thing that changes.
            QCOMPARE(ourWrap(kek, ivVosk(), keyData), data);
            data = ourWrap(kek, iv, keyData);
        }
        if (flipByte >= 0)
            data[flipByte] = char(data[flipByte] ^ 0x01);
        TMasterKeys got;
        // Every field is filled first, so the loop below shows that a failed open clears the
        // fields instead of leaving them as they were.
        got.fill(QStringLiteral("stale"));
        QVERIFY(!UnwrapKeyFile(data, keyOf(otherKey ? randomBytes(16) : kek), got));
        for (const QString &k : got)
            QCOMPARE(k, QString());
    }

    // What "Open and decrypt" reads: "$" lines only, at most 512 bytes, lines of at most 16
    // bytes of hex digits.
    void readForOpen_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("bytes");
        // The comment, the empty line and the bare "$" add nothing; 4 bytes plus 2 bytes give 6.
        QTest::newRow("other lines passed over") << QByteArray("# note\r\n$00112233\r\n\r\n$\r\n$4455\r\n") << true << 6;
        // 32 lines of 16 bytes give exactly 512 bytes; 33 lines give 528.
        QTest::newRow("512 bytes") << QByteArray("$" + QByteArray(32, 'A') + "\r\n").repeated(32) << true << 512;
        QTest::newRow("more than 512 bytes") << QByteArray("$" + QByteArray(32, 'A') + "\r\n").repeated(33) << false << 0;
        // 34 digits are 17 bytes, one more than a line may hold.
        QTest::newRow("line of 17 bytes") << QByteArray("$" + QByteArray(34, 'A') + "\r\n") << false << 0;
        QTest::newRow("not hex") << QByteArray("$00112233XX\r\n") << false << 0;
        QTest::newRow("odd digits") << QByteArray("$001\r\n") << false << 0;
    }
    void readForOpen()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        writeFile(path, text);
        QByteArray data;
        QString error;
        QCOMPARE(ReadKeyFileData(path, data, error), ok);
        QCOMPARE(int(data.size()), bytes);
        // An error text is set exactly when the read fails.
        QCOMPARE(error.isEmpty(), ok);
        // A missing file fails, and the message names the file.
        QVERIFY(!ReadKeyFileData(dir.filePath(QStringLiteral("missing.zkey")), data, error));
        QVERIFY(error.contains(QLatin1String("missing.zkey")));
    }

    // A file to send: at least one "$" line, empty lines skipped, anything else refused.
    void loadToSend_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        // Lines come back without their "$" and in upper case. An empty expected list means the
        // file is refused, since the test requires the return to be true exactly when the list is
        // not empty.
        const QByteArray l1 = "$" + QByteArray(32, 'A'), l2 = "$0011223344556677";
        QTest::newRow("two lines") << l1 + "\r\n" + l2 + "\r\n" << QStringList{QString(32, 'A'), "0011223344556677"};
        QTest::newRow("empty lines skipped") << "\r\n" + l1 + "\r\n\r\n" + l2 << QStringList{QString(32, 'A'), "0011223344556677"};
        QTest::newRow("lower case sent upper") << QByteArray("$00aabb\n") << QStringList{"00AABB"};
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("only empty lines") << QByteArray("\r\n\r\n") << QStringList();
        // One bad line refuses the whole file, not just that line.
        QTest::newRow("second line without $") << l1 + "\r\n" + l2.mid(1) + "\r\n" << QStringList();
        QTest::newRow("$ alone") << QByteArray("$\r\n") << QStringList();
        QTest::newRow("not hex") << QByteArray("$0011ZZ\r\n") << QStringList();
        QTest::newRow("odd digits") << QByteArray("$00112\r\n") << QStringList();
        QTest::newRow("17 bytes") << "$" + QByteArray(34, '0') + "\r\n" << QStringList();
        // 32 lines of 16 bytes are accepted; a 33rd line refuses the file.
        QTest::newRow("32 lines") << (l1 + "\r\n").repeated(32) << QStringList(32, QString(32, 'A'));
        QTest::newRow("33 lines") << (l1 + "\r\n").repeated(33) << QStringList();
    }
    void loadToSend()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        writeFile(path, text);
        QStringList got;
        QCOMPARE(LoadKeyUpdateFile(path, got), !lines.isEmpty());
        // `got` starts empty, so on failure this checks that nothing was added to it.
        QCOMPARE(got, lines);
    }
    void loadToSendMissing()
    {
        QStringList got;
        QVERIFY(!LoadKeyUpdateFile(QStringLiteral("/nonexistent/k.zkey"), got));
        QTemporaryDir dir;
        // The path exists but is a folder, which cannot be read as a file.
        QVERIFY(!LoadKeyUpdateFile(dir.path(), got));  // a folder
    }

    // ---- Wrap key file

    void wrapKeyFileName_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        // Only the last extension is replaced; the "dots in the name" row shows that earlier dots
        // stay.
        QTest::newRow("no extension") << "/opt/zenta/zenta-config" << "/opt/zenta/zenta-config_WrapKey.json";
        QTest::newRow("exe") << "C:/Program Files/ZENTA/zenta-config.exe" << "C:/Program Files/ZENTA/zenta-config_WrapKey.json";
        QTest::newRow("dots in the name") << "/x/zenta.config.exe" << "/x/zenta.config_WrapKey.json";
    }
    void wrapKeyFileName()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(WrapKeyFileName(program), expected);
    }

    void wrapKeyFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        // 32 digits, 16 bytes; the valid rows must give exactly these bytes.
        const QString hex = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
        const QByteArray json = "{ \"WrapKey\": \"" + hex.toLatin1() + "\" }";
        QTest::newRow("valid") << json << true << QString();
        // Lower-cases the whole text, then restores the member name, so only the case of the
        // digits differs from the valid row.
        QTest::newRow("lower case") << json.toLower().replace("wrapkey", "WrapKey") << true << QString();
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + json << true << QString();
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        // Encodes the whole JSON text as UTF-16 little-endian with a byte order mark.
        QTest::newRow("UTF-16 with BOM") << QByteArray(utf16.encode(QString::fromLatin1(json))) << true << QString();
        QTest::newRow("not JSON") << QByteArray("WrapKey=" + hex.toLatin1()) << false << "is not a JSON object";
        QTest::newRow("array") << QByteArray("[1,2]") << false << "is not a JSON object";
        QTest::newRow("no member") << QByteArray("{\"Key\": \"" + hex.toLatin1() + "\"}") << false << "holds no \"WrapKey\"";
        // A value of the wrong length, not hex or not a string gets the same message as a missing
        // member.
        QTest::newRow("31 digits") << QByteArray("{\"WrapKey\": \"" + hex.left(31).toLatin1() + "\"}") << false << "holds no \"WrapKey\"";
        QTest::newRow("34 digits") << QByteArray("{\"WrapKey\": \"" + hex.toLatin1() + "00\"}") << false << "holds no \"WrapKey\"";
        QTest::newRow("not hex") << QByteArray("{\"WrapKey\": \"" + QByteArray(32, 'G') + "\"}") << false << "holds no \"WrapKey\"";
        QTest::newRow("a number") << QByteArray("{\"WrapKey\": 12}") << false << "holds no \"WrapKey\"";
    }
    void wrapKeyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zenta-config_WrapKey.json"));
        writeFile(path, content);
        TAesKey key{};
        QString error;
        QCOMPARE(ReadWrapKeyFile(path, key, error), ok);
        if (ok) {
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(key.data()), 16), fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0"));
        } else {
            QVERIFY2(error.contains(reason), qPrintable(error));
            // The key was zero before the call, so this shows that a failed read writes nothing
            // into it.
            QVERIFY(std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; }));
        }
    }
    void wrapKeyFileMissing()
    {
        TAesKey key{};
        QString error;
        QVERIFY(!ReadWrapKeyFile(QStringLiteral("/nonexistent/zenta-config_WrapKey.json"), key, error));
        QVERIFY2(error.contains(QLatin1String("is missing")), qPrintable(error));
    }

    // ---- New master keys

    void newMasterKey()
    {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
        QSet<QString> seen;
        // 50 keys must each be 32 upper-case digits and all differ; a repeat among 50 random
        // 128-bit values is not expected.
        for (int i = 0; i < 50; ++i) {
            const QString k = NewMasterKey();
            QVERIFY2(hex.match(k).hasMatch(), qPrintable(k));
            seen.insert(k);
        }
        QCOMPARE(seen.size(), 50);
    }

    // Every one of the 16 bytes is random: over 1000 keys each position takes many values (about
    // 251 of 256 are expected; a byte left constant, or one with a bit stuck, shows 128 or fewer).
    void newMasterKeysUseEveryByte()
    {
        constexpr int kKeys = 1000;
        // One set per byte position, collecting the distinct values seen there.
        std::array<QSet<int>, 16> values;
        for (int i = 0; i < kKeys; ++i) {
            const QByteArray bytes = QByteArray::fromHex(NewMasterKey().toLatin1());
            QCOMPARE(bytes.size(), 16);
            for (int p = 0; p < 16; ++p)
                values[size_t(p)].insert(uint8_t(bytes[p]));
        }
        // With 1000 uniform bytes the expected count is 256 × (1 − (255/256)^1000), about 251. A
        // threshold of 200 sits well between that and the 128 or fewer that a stuck bit allows.
        for (int p = 0; p < 16; ++p)
            QVERIFY2(values[size_t(p)].size() >= 200,
                     qPrintable(QStringLiteral("byte %1 took only %2 values").arg(p).arg(values[size_t(p)].size())));
    }

    // Key material is wiped when a function is done with it: the unwrapped key data of a file
    // that was opened, every key's bytes and the key data of a file that was saved, the bytes
    // of a new master key and the key of a wrap key file. Each expected buffer (its size and how
    // it begins) must be among those the secure-zero helper wiped.
    void keyBuffersWiped_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("open a file") << "open";
        QTest::newRow("save a file") << "save";
        QTest::newRow("new master key") << "new";
        QTest::newRow("read the wrap key file") << "wrapkey";
    }
    void keyBuffersWiped()
    {
        QFETCH(QString, operation);
        const QByteArray kek = randomBytes(16);
        const QStringList keys{randomKey(), randomKey()};
        const QByteArray key0 = QByteArray::fromHex(keys[0].toLatin1()), key1 = QByteArray::fromHex(keys[1].toLatin1());
        // Pairs of the prefix a wiped buffer must start with and the size it must have.
        QList<QPair<QByteArray, int>> expected;  // how the buffer begins, its size
        QList<QByteArray> wiped;
        if (operation == QLatin1String("open")) {
            const QByteArray data = WrapKeys(keyOf(kek), entries(keys));
            TMasterKeys got;
            {
                TWipeWatch watch;
                QVERIFY(UnwrapKeyFile(data, keyOf(kek), got));
                wiped = watch.Wiped();
            }
            QCOMPARE(got[1], keys[1]);
            // The unwrapped work buffer: initial value, then each key's tag, length byte and 16
            // bytes, then two zero bytes, 46 bytes in all. Only this prefix is compared; the size
            // must be KEY_DATA_SIZE.
            expected << qMakePair(ivVosk() + "\x1A\x10" + key0 + "\x2A\x10" + key1 + QByteArray(2, '\0'), KEY_DATA_SIZE);
        } else if (operation == QLatin1String("save")) {
            QByteArray data;
            {
                TWipeWatch watch;
                data = WrapKeys(keyOf(kek), entries(keys));
                wiped = watch.Wiped();
            }
            // Two keys give 48 bytes: 8 for the integrity block and 40 of key data.
            QCOMPARE(data.size(), 48);
            // Each key's 16 bytes must be wiped separately, and a KEY_DATA_SIZE buffer must start
            // with the 48 bytes WrapKeys returned, so the work buffer held the wrapped result when
            // it was wiped.
            expected << qMakePair(key0, 16) << qMakePair(key1, 16) << qMakePair(data, KEY_DATA_SIZE);
        } else if (operation == QLatin1String("new")) {
            QString key;
            {
                TWipeWatch watch;
                key = NewMasterKey();
                wiped = watch.Wiped();
            }
            expected << qMakePair(QByteArray::fromHex(key.toLatin1()), 16);
        } else {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("zenta-config_WrapKey.json"));
            // The wrap key file holds the same random wrap key as upper-case hex, so the wiped 16
            // bytes can be matched against it.
            writeFile(path, "{\"WrapKey\": \"" + kek.toHex().toUpper() + "\"}");
            TAesKey read{};
            QString error;
            {
                TWipeWatch watch;
                QVERIFY(ReadWrapKeyFile(path, read, error));
                wiped = watch.Wiped();
            }
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.data()), 16), kek);
            expected << qMakePair(kek, 16);
        }
        for (const auto &[begin, size] : expected) {
            // A wiped buffer matches when its size is equal and it starts with the prefix; order
            // and other wiped buffers do not matter.
            const bool found = std::any_of(wiped.cbegin(), wiped.cend(), [&](const QByteArray &w) {
                return w.size() == size && w.startsWith(begin);
            });
            // The failure message shows the first 12 bytes of the prefix in hex and how many
            // buffers were wiped.
            QVERIFY2(found, qPrintable(QStringLiteral("no wiped buffer of %1 bytes beginning with %2 (%3 wiped)")
                                           .arg(size)
                                           .arg(QString::fromLatin1(begin.left(12).toHex()))
                                           .arg(wiped.size())));
        }
    }

    void generatorEntries()
    {
        const QString k = randomKey();
        QList<TKeyInfo> e = GeneratorEntries(k);
        // By default three entries, tagged 0x1A, 0x2A and 0x3A in that order.
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].key_tag, uint8_t(0x1A));
        QCOMPARE(e[1].key_tag, uint8_t(0x2A));
        QCOMPARE(e[2].key_tag, uint8_t(0x3A));
        // With only the fourth flag set, the single entry is tagged 0x5A and carries the key
        // unchanged.
        e = GeneratorEntries(k, false, false, false, true);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].key_tag, uint8_t(0x5A));
        QCOMPARE(e[0].key_str, k);
    }

    // ---- Transfer

    // The commands of a one-key file and of a four-key file, the progress and the message.
    void sendCommands_data()
    {
        QTest::addColumn<int>("keys");
        QTest::newRow("one key") << 1;
        QTest::newRow("four keys") << 4;
    }
    void sendCommands()
    {
        QFETCH(int, keys);
        QStringList k;
        for (int i = 0; i < keys; ++i)
            k << randomKey();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        QString error;
        QVERIFY(SaveKeys(path, keyOf(randomBytes(16)), entries(k), error));
        QStringList fileLines;
        // Loads the same lines the transfer will send, to build the expected commands from them.
        QVERIFY(LoadKeyUpdateFile(path, fileLines));

        TScriptedPrompts prompts;
        // While `scope` lives, messages go to the scripted prompts, so the test can read back what
        // was shown.
        TPromptsScope scope(&prompts);
        QStringList sent;
        QList<int> timeouts, progress;
        int maximum = -1;
        TKeySendHooks h;
        h.LinkOpen = [] { return true; };
        // Unlocking succeeds only for update true and noreply false, so the transfer passes only
        // if it asks with those values.
        h.UnlockConfig = [](bool update, bool noreply) { return update && !noreply; };
        h.Transmit = [&](const QString &cmd, int timo) {
            sent << cmd;
            timeouts << timo;
            return true;
        };
        h.ProgressMaximum = [&](int m) { maximum = m; };
        h.Progress = [&](int p) { progress << p; };
        QVERIFY(SendKeyUpdateFile(path, h));

        QStringList expected;
        for (int i = 0; i < fileLines.size(); ++i)
            expected << QStringLiteral("02A0%1").arg(i, 2, 10, QLatin1Char('0')) + fileLines[i];
        expected << QStringLiteral("02A0FF");
        QCOMPARE(sent, expected);
        // A one-key file has two lines plus the final command; a four-key file has six plus the
        // final command.
        QCOMPARE(sent.size(), keys == 1 ? 3 : 7);
        QVERIFY(sent.first().size() == 6 + 32);
        if (keys == 4)
            QVERIFY(sent[5].startsWith(QLatin1String("02A005")) && sent[5].size() == 6 + 16);
        QCOMPARE(timeouts.last(), 1000);
        // Each line is sent with a timeout of 250 and the final command with 1000.
        QVERIFY(std::all_of(timeouts.begin(), timeouts.end() - 1, [](int t) { return t == 250; }));
        // One progress step per line plus one for the final command, counted from 0 up to that
        // maximum.
        QCOMPARE(maximum, int(fileLines.size()) + 1);
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), maximum);
        QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Key update successfully completed")});
    }

    // Every way the transfer fails, with what is sent and shown.
    void sendFailures_data()
    {
        QTest::addColumn<bool>("linkOpen");
        QTest::addColumn<bool>("validFile");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<int>("failAt");  // transmit number (from 0) that fails, -1 none
        QTest::addColumn<int>("sentCount");
        QTest::addColumn<QString>("message");
        QTest::newRow("line not answered") << true << true << true << 1 << 2 << "Error: key update failed (communication error)";
        QTest::newRow("final refused") << true << true << true << 2 << 3 << "Error: key update failed (corrupt file)";
        QTest::newRow("invalid file") << true << false << true << -1 << 0 << "Invalid key update file";
        QTest::newRow("unlock refused") << true << true << false << -1 << 0 << "";
        // With the unlock refused, no message goes through the prompts whether or not a connection
        // is open; "no connection" is shown only once the unlock passes.
        QTest::newRow("no connection, unlock refused") << false << true << false << -1 << 0 << "";
        QTest::newRow("no connection, unlock passes") << false << true << true << -1 << 0 << "Error: no connection";
    }
    void sendFailures()
    {
        QFETCH(bool, linkOpen);
        QFETCH(bool, validFile);
        QFETCH(bool, unlocks);
        QFETCH(int, failAt);
        QFETCH(int, sentCount);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.zkey"));
        QString error;
        QVERIFY(SaveKeys(path, keyOf(randomBytes(16)), entries({randomKey()}), error));
        if (!validFile) {
            QByteArray text = readFile(path);
            // Only the second line's "$" follows a CR LF, so just that line loses it and the file
            // becomes invalid.
            text.replace("\r\n$", "\r\n");  // the second line loses its "$"
            writeFile(path, text);
        }
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        QStringList sent;
        TKeySendHooks h;
        h.LinkOpen = [&] { return linkOpen; };
        h.UnlockConfig = [&](bool, bool) { return unlocks; };
        h.Transmit = [&](const QString &cmd, int) {
            sent << cmd;
            // A transmit fails when its number, counted from 0, equals `failAt`.
            return int(sent.size()) - 1 != failAt;
        };
        QVERIFY(!SendKeyUpdateFile(path, h));
        QCOMPARE(sent.size(), sentCount);
        QCOMPARE(prompts.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Every message shown in these failures must be an error.
        if (!message.isEmpty())
            QCOMPARE(prompts.shown.first().type, TMsgType::Error);
    }
};

ZTEST_REGISTER(TestKeyUpdate)
#include "tst_keyupdate.moc"
