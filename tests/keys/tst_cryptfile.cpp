/*
 * Tests the line-based document encryption. DeriveKey turns a passphrase into a 16-byte AES key.
 * EncryptLines replaces a document's lines with a dated header line plus a Base64 body, and
 * DecryptLines turns them back in place. The tests check the body against an independent OpenSSL
 * CBC decryption with a zero IV, the 40-character line layout, the size limit, recognition of the
 * header, and the handling of characters that Windows-1252 cannot hold. Both calls take the key by
 * reference, and the tests check when it comes back zeroed. Every rejected input must leave the
 * lines untouched and give a status and an "Error: " message.
 */
#include "TestRegistry.h"

#include "OpenSslRef.h"
#include "keys/UCryptFile.h"
#include "util/UBase64.h"
#include "util/UWin1252.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

// Lets TCryptStatus serve as a column type in the QTest data table of badInput.
Q_DECLARE_METATYPE(TCryptStatus)

namespace {

// These passphrases are used only as opaque bytes, checked against the fixed expected keys in
// deriveKey_data.
const char *const kDocPass = "cXp4";      // configuration documents
const char *const kKeyFilePass = "dGVzdGtleTE="; // key update files

bool isZero(const TAesKey &k)
{
    // True only when all 16 bytes are zero, which is how the tests see that EncryptLines or
    // DecryptLines wiped the key they were handed.
    return std::all_of(k.begin(), k.end(), [](uint8_t b) { return b == 0; });
}

// Copies the key's 16 raw bytes so that QCOMPARE can compare them with a hex-decoded expectation.
QByteArray bytesOf(const TAesKey &k) { return QByteArray(reinterpret_cast<const char *>(k.data()), 16); }

QString currentHeader() { return CryptFileHeader(QDate::currentDate().year()); }

QStringList encrypted(QStringList doc, const char *pass = kDocPass)
{
    // The key is a local that the call may wipe; the caller's list is taken by value, so it is not
    // changed.
    TAesKey key = DeriveKey(pass);
    const TCryptResult r = EncryptLines(doc, key);
    // A failed encryption yields an empty list, so a test built on it fails in its own comparison
    // instead of using stale lines.
    return r ? doc : QStringList();
}

// `count` lines of `width` characters each.
QStringList filler(int count, int width)
{
    QStringList doc;
    for (int i = 0; i < count; ++i)
        doc << QString(width, QChar('a' + i % 26));
    return doc;
}

// A document whose joined text is `bytes` long (one line, or none for 0).
QStringList docOfLength(int bytes) { return bytes == 0 ? QStringList() : QStringList{QString(bytes - 2, 'x')}; }

// The lines as they come back from a real file.
QStringList throughFile(const QStringList &lines)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("doc.rcf"));
    // Either failure returns an empty list, which then fails the caller's comparison with the
    // original lines.
    if (!f.open(QIODevice::WriteOnly) || f.write(JoinLinesWin1252(lines)) < 0)
        return {};
    f.close();
    // Reading back through SplitLinesWin1252 gives the same byte-to-line path that a saved file
    // takes.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return SplitLinesWin1252(f.readAll());
}

} // namespace

class TestCryptFile : public QObject {
    Q_OBJECT

private slots:
    void deriveKey_data()
    {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArray>("key");
        // MD5 of "qzx", "testkey1" and of nothing.
        QTest::newRow("documents") << QByteArray(kDocPass) << QByteArray::fromHex("cc0f06547752496cbffd1651e7c21a88");
        QTest::newRow("key files") << QByteArray(kKeyFilePass) << QByteArray::fromHex("8491ce2ca14ea84dd817ea681a82cbdc");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("d41d8cd98f00b204e9800998ecf8427e");
    }
    void deriveKey()
    {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArray, key);
        // Compares the raw derived key with the expected 16 bytes.
        QCOMPARE(bytesOf(DeriveKey(passphrase)), key);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("doc");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one empty line") << QStringList{""};
        QTest::newRow("empty lines around") << QStringList{"", "", "[FrameSerial]", "", ""};
        QTest::newRow("8-bit characters")
            << QStringList{QStringLiteral("Gr\u00F6\u00DFe=5 \u20AC"), QStringLiteral("\u00FF\u0178\u2122\u2030"),
                           QStringLiteral("\u0081\u008D\u008F\u0090\u009D")};
        QTest::newRow("trailing blanks") << QStringList{"key=value   ", "  ", "\t", " lead"};
        {
            // Every byte a line can hold (all but the zero fill and the line breaks), one a
            // line and all of them in one line.
            QStringList everyByte;
            QByteArray all;
            for (int b = 1; b < 256; ++b) {
                if (b == '\r' || b == '\n')
                    continue;
                // Each byte goes through FromWin1252, so the line holds whatever character maps
                // back to that byte, including positions such as 0x81.
                everyByte << QStringLiteral("B=") + FromWin1252(QByteArray(1, char(b)));
                all += char(b);
            }
            everyByte << FromWin1252(all);
            QTest::newRow("every byte value") << everyByte;
        }
        // 14 characters plus CRLF make exactly one 16-byte block, so no zero fill is added.
        QTest::newRow("16 bytes") << docOfLength(16);
        // 30 bytes get 2 zero bytes of fill to reach 32.
        QTest::newRow("30 bytes") << docOfLength(30);
        // 10 lines of 22 characters plus CRLF make 240 bytes (15 blocks), which become 320 Base64
        // characters, exactly 8 body lines.
        QTest::newRow("240 bytes") << filler(10, 22);
        QTest::newRow("INI document") << QStringList{"[FrameSerial]", "Prefix=2", "Suffix=13,10", "",
                                                     "[FrameApplSettings]", "Description=Main door"};
        QTest::newRow("at the size limit") << filler(13107, 78); // 13107 x 80 = 1048560
    }
    void roundTrip()
    {
        QFETCH(QStringList, doc);
        QStringList lines = doc;
        TAesKey key = DeriveKey(kDocPass);
        QVERIFY(EncryptLines(lines, key));
        // Encryption wipes the key even on success, so decryption below derives a new one.
        QVERIFY(isZero(key));
        QCOMPARE(lines.first(), currentHeader());

        // Body: 40-character lines, the last one shorter (empty after a multiple of 40).
        const QStringList body = lines.mid(1);
        QVERIFY(!body.isEmpty());
        for (qsizetype i = 0; i + 1 < body.size(); ++i)
            QCOMPARE(body[i].size(), 40);
        QVERIFY(body.last().size() < 40);

        // OpenSSL reads the body back to the zero-filled plaintext.
        QByteArray plain = JoinLinesWin1252(doc);
        // The fill is (16 - n % 16) % 16: 30 bytes get 2, and 32 bytes get 0, so an aligned text
        // gains no extra block.
        plain.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
        // The body lines are joined first, because the line breaks are not part of the Base64
        // data.
        const QByteArray cipher = QByteArray::fromBase64(body.join(QString()).toLatin1());
        QCOMPARE(cipher.size(), plain.size());
        // The OpenSSL key is the expected kDocPass key from deriveKey_data, so this check does not
        // depend on DeriveKey.
        QCOMPARE(ossl::cbcZeroIv(QByteArray::fromHex("cc0f06547752496cbffd1651e7c21a88"), cipher, false), plain);

        // Through a real file and back.
        QStringList reread = throughFile(lines);
        // The header and body must survive the Windows-1252 join, file and split unchanged before
        // they are decrypted.
        QCOMPARE(reread, lines);
        TAesKey key2 = DeriveKey(kDocPass);
        const TCryptResult r = DecryptLines(reread, key2);
        QVERIFY2(r, qPrintable(r.error));
        // A success also leaves the error text empty.
        QVERIFY(r.error.isEmpty());
        QVERIFY(isZero(key2));
        QCOMPARE(reread, doc);
    }

    void bodyLayout_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<QList<int>>("lineLengths");
        // A body is 4 * ceil(n / 3) Base64 characters in 40-character lines: 0 gives one empty
        // line; 16 gives 24; 30 is filled to 32 and gives 44 = 40 + 4; 240 gives 320, that is 8
        // full lines and an empty one.
        QTest::newRow("empty document") << 0 << QList<int>{0};
        QTest::newRow("one block, no extra") << 16 << QList<int>{24};
        QTest::newRow("30 bytes fill to 32") << 30 << QList<int>{40, 4};
        QTest::newRow("multiple of 40") << 240 << QList<int>{40, 40, 40, 40, 40, 40, 40, 40, 0};
    }
    void bodyLayout()
    {
        QFETCH(int, textLength);
        QFETCH(QList<int>, lineLengths);
        const QStringList lines = encrypted(docOfLength(textLength));
        QList<int> lengths;
        for (const QString &l : lines.mid(1))
            lengths << int(l.size());
        QCOMPARE(lengths, lineLengths);
    }

    void emptyDocumentFile()
    {
        // An empty document still writes its empty body line, so the file is the header, CRLF, an
        // empty line and CRLF.
        QCOMPARE(JoinLinesWin1252(encrypted({})), ToWin1252(currentHeader()) + "\r\n\r\n");
    }

    void header()
    {
        const QString year = QString::number(QDate::currentDate().year());
        QVERIFY(currentHeader().contains("ENCRYPTED FILE"));
        QVERIFY(currentHeader().contains(year));
        // The year is written with four digits, so 987 appears as 0987.
        QVERIFY(CryptFileHeader(987).contains("0987"));
    }

    void repeatedSavesIdentical()
    {
        const QStringList doc{"[FrameLedCtrl]", "Color=3", QStringLiteral("\u00E4")};
        // The same text and key give byte-identical files, so no random IV or salt is involved.
        QCOMPARE(JoinLinesWin1252(encrypted(doc)), JoinLinesWin1252(encrypted(doc)));
    }

    void recognition_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("recognised");
        // The rows show that any line holding the letters "encrypt" together, in any case and at
        // any position, counts as a header, whatever year it shows.
        QTest::newRow("another year") << "# ORVAN ENCRYPTED FILE - 2019 -" << true;
        QTest::newRow("lower case") << "encrypted" << true;
        QTest::newRow("mixed case inside") << "xx EnCrYpT xx" << true;
        QTest::newRow("section") << "[FrameSerial]" << false;
        QTest::newRow("split word") << "ENCRYP TED" << false;
    }
    void recognition()
    {
        QFETCH(QString, firstLine);
        QFETCH(bool, recognised);
        const QStringList doc{"[FrameSerial]", "Prefix=2"};
        QStringList lines = encrypted(doc);
        // Only the header is replaced and the body stays valid, so a recognised line still
        // decrypts to the original document.
        lines[0] = firstLine;
        const QStringList before = lines;
        QCOMPARE(IsEncryptedHeader(firstLine), recognised);

        TAesKey key = DeriveKey(kDocPass);
        const TCryptResult r = DecryptLines(lines, key);
        if (recognised) {
            QVERIFY(r);
            QCOMPARE(lines, doc);
        } else {
            QCOMPARE(r.status, TCryptStatus::NotEncrypted);
            QCOMPARE(lines, before);
            // An unrecognised file is returned untouched, and the key is left as it was.
            QVERIFY(!isZero(key));
        }
    }

    void unrepresentableCharacters()
    {
        // The character outside Windows-1252, the NUL character and the non-BMP character (two
        // UTF-16 units) each come back as a single '?'.
        const QStringList doc{QStringLiteral("a\u0141b"), QString("x") + QChar(0) + "y", QString::fromUcs4(U"e\U0001F600")};
        QStringList lines = encrypted(doc);
        TAesKey key = DeriveKey(kDocPass);
        QVERIFY(DecryptLines(lines, key));
        QCOMPARE(lines, (QStringList{"a?b", "x?y", "e?"}));
    }

    void tooLargeRefused()
    {
        QStringList doc = filler(13107, 78);
        doc.last().append('!'); // one byte above the limit
        QStringList lines = doc;
        TAesKey key = DeriveKey(kDocPass);
        const TCryptResult r = EncryptLines(lines, key);
        QVERIFY(!r);
        QCOMPARE(r.status, TCryptStatus::TooLarge);
        QVERIFY(r.error.contains("1048560"));
        // A refused encryption leaves the lines as they were but still wipes the key.
        QCOMPARE(lines, doc);
        QVERIFY(isZero(key));
    }

    // An editor may re-wrap or indent the body; it still opens.
    void rewrappedBodyOpens()
    {
        const QStringList doc = filler(20, 30);
        const QStringList lines = encrypted(doc);
        const QString flat = lines.mid(1).join(QString());
        QStringList rewrapped{lines.first()};
        // 64-character chunks with leading blanks and a trailing tab, followed by two empty lines,
        // must still decode, so decryption ignores this whitespace and the blank lines.
        for (qsizetype i = 0; i < flat.size(); i += 64)
            rewrapped << "   " + flat.mid(i, 64) + "\t";
        rewrapped << "" << "";
        TAesKey key = DeriveKey(kDocPass);
        QVERIFY(DecryptLines(rewrapped, key));
        QCOMPARE(rewrapped, doc);
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<TCryptStatus>("status");
        QTest::addColumn<bool>("keyWiped");

        // 1080 bytes get 8 bytes of fill to reach 1088, which become 1452 Base64 characters, that
        // is 36 full lines and one of 12.
        const QStringList doc = filler(40, 25); // 1080 bytes, lines do not end on block boundaries
        const QStringList good = encrypted(doc);
        const QString header = good.first();

        QStringList withComment = good;
        withComment << "# edited";
        QStringList cutLastChar = good;
        cutLastChar.last().chop(1);
        // The last body line is empty when the Base64 text fills its lines exactly.
        QStringList lastBlockAltered = good;
        // The reference points at the last non-empty body line, so the change lands in the data
        // and not in an empty line.
        QString &last = lastBlockAltered.last().isEmpty() ? lastBlockAltered[lastBlockAltered.size() - 2]
                                                          : lastBlockAltered.last();
        // Swapping one Base64 character keeps the body valid Base64 but changes a ciphertext byte
        // near the end.
        last[0] = last[0] == 'A' ? 'B' : 'A';
        // 48 bytes make 64 Base64 characters without padding; a group "A===" decodes to no byte
        // at all, so only the check of the padding can tell this body from the genuine one.
        QStringList threePads = encrypted(docOfLength(48));
        threePads.last().append("A===");
        const QStringList cutAtLine = good.mid(0, good.size() - 1);
        const QStringList cutAtBlock = good.mid(0, 1 + 8); // 8 lines = 240 bytes = 15 whole blocks
        // 17 bytes are not a whole number of blocks; the Base64 output is split at its CRLFs into
        // body lines.
        QStringList bodyOf17 = QString::fromLatin1(Base64EncodeBytes(QByteArray(17, 'x'))).split("\r\n");
        bodyOf17.prepend(header);
        // One block over CRYPT_MAX_PLAINTEXT must be refused as TooLarge.
        QStringList huge = QString::fromLatin1(Base64EncodeBytes(QByteArray(CRYPT_MAX_PLAINTEXT + 16, '\0'))).split("\r\n");
        huge.prepend(header);

        // In the first two rows the header is not recognised, so the key stays intact; a bare
        // header is Damaged but its key is not wiped either.
        QTest::newRow("empty list") << QStringList() << TCryptStatus::NotEncrypted << false;
        QTest::newRow("plain INI") << QStringList{"[FrameSerial]", "Prefix=2"} << TCryptStatus::NotEncrypted << false;
        QTest::newRow("header only") << QStringList{header} << TCryptStatus::Damaged << false;
        // A first line containing the word is taken as a header; from this row on, every failure
        // wipes the key.
        QTest::newRow("plain text saying encrypted")
            << QStringList{"; encrypted settings follow", "[FrameSerial]", "Prefix=2"} << TCryptStatus::Damaged << true;
        QTest::newRow("junk body") << QStringList{header, "%%%% !!!!"} << TCryptStatus::Damaged << true;
        QTest::newRow("line added to body") << withComment << TCryptStatus::Damaged << true;
        QTest::newRow("pad inside body") << QStringList{header, "YQ==YWJjYWJjYWJjYWJjYWJj"} << TCryptStatus::Damaged << true;
        QTest::newRow("three pad characters") << threePads << TCryptStatus::Damaged << true;
        QTest::newRow("incomplete group") << cutLastChar << TCryptStatus::Damaged << true;
        QTest::newRow("not whole blocks") << bodyOf17 << TCryptStatus::Damaged << true;
        QTest::newRow("truncated at a line") << cutAtLine << TCryptStatus::Damaged << true;
        QTest::newRow("truncated at a block") << cutAtBlock << TCryptStatus::Damaged << true;
        QTest::newRow("last block altered") << lastBlockAltered << TCryptStatus::Damaged << true;
        // A body under another key decrypts to data that fails the checks, so it reports Damaged.
        QTest::newRow("other key") << encrypted(doc, kKeyFilePass) << TCryptStatus::Damaged << true;
        QTest::newRow("too large") << huge << TCryptStatus::TooLarge << true;
    }
    void badInput()
    {
        QFETCH(QStringList, lines);
        QFETCH(TCryptStatus, status);
        QFETCH(bool, keyWiped);
        const QStringList before = lines;
        TAesKey key = DeriveKey(kDocPass);
        const TCryptResult r = DecryptLines(lines, key);
        QVERIFY(!r);
        QCOMPARE(r.status, status);
        // Every failure message begins with "Error: ", and a failed call never modifies the lines.
        QVERIFY(r.error.startsWith("Error: "));
        QCOMPARE(lines, before);
        QCOMPARE(isZero(key), keyWiped);
    }
};

// Registers the class so the shared test runner executes it.
ZTEST_REGISTER(TestCryptFile)
#include "tst_cryptfile.moc"
