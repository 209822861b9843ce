// The identification list without a window: how a received line is taken apart in the serial
// output format, and how the list of 20 counts, replaces and drops its entries.
#include "TestRegistry.h"

#include "ident/UTagList.h"
#include "link/UComm.h"
#include "link/ULinkPort.h"
#include "link/USerialSettings.h"
#include "util/UTools.h"

namespace {

// Copies only the first idlen bytes of the fixed-size id array, so comparisons ignore the zeroed
// bytes beyond the length.
QByteArray IdBytes(const TTagInfo &t) { return QByteArray(reinterpret_cast<const char *>(t.id.data()), t.idlen); }

// Builds a record in the layout BytesToTagInfo takes: one source byte, one type byte, then the
// identification. For example, Tag("04A1") passes the 4 bytes 05 00 04 A1.
TTagInfo Tag(const char *hexId, uint8_t src = 5, uint8_t typ = 0)
{
    QByteArray b = QByteArray(1, char(src)) + QByteArray(1, char(typ)) + QByteArray::fromHex(hexId);
    return BytesToTagInfo(reinterpret_cast<const uint8_t *>(b.constData()), int(b.size()));
}

} // namespace

class TestTagList : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the serial settings and the OSDP flag, then the expected outcome. listed
    // means the line yields a tag for the list, and matched means it is taken as an identification
    // and not handed on as a reply. src, typ and id, as hex, are checked only for listed rows.
    // With prefix "4005" and both fields on, "4005050004A1B2C3" splits into source 05, type 00 and
    // id 04A1B2C3.
    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("addSource");
        QTest::addColumn<bool>("addType");
        QTest::addColumn<bool>("osdpModel");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("typ");
        QTest::addColumn<QByteArray>("id");

        const QString p = QStringLiteral("4005");
        QTest::newRow("defaults: the example message") << "4005050004A1B2C3" << p << "" << true << true << false
                                                       << true << true << 5 << 0 << QByteArray("04A1B2C3");
        QTest::newRow("another prefix: a reply") << "4006050004A1B2C3" << p << "" << true << true << false
                                                 << false << false << 0 << 0 << QByteArray();
        QTest::newRow("prefix case-sensitive") << "abcd050004A1" << "ABCD" << "" << true << true << false
                                               << false << false << 0 << 0 << QByteArray();
        // After the prefix, source and type, a single data character is too little to list; two
        // characters give one byte.
        QTest::newRow("one character of data") << "400505000" << p << "" << true << true << false
                                               << false << false << 0 << 0 << QByteArray();
        QTest::newRow("two characters of data") << "4005050004" << p << "" << true << true << false
                                                << true << true << 5 << 0 << QByteArray("04");
        // A lone last digit becomes a byte of its own: "B" gives 0B.
        QTest::newRow("odd last digit is a byte") << "4005050004A1B" << p << "" << true << true << false
                                                  << true << true << 5 << 0 << QByteArray("04A10B");
        QTest::newRow("lower-case hex") << "4005050004a1b2" << p << "" << true << true << false
                                        << true << true << 5 << 0 << QByteArray("04A1B2");
        // With only a suffix set, the suffix must end the line and is cut off before parsing.
        QTest::newRow("suffix only") << "050004A1XY" << "" << "XY" << true << true << false
                                     << true << true << 5 << 0 << QByteArray("04A1");
        QTest::newRow("suffix missing") << "050004A1" << "" << "XY" << true << true << false
                                        << false << false << 0 << 0 << QByteArray();
        QTest::newRow("prefix and suffix") << "4005050004A1;" << p << ";" << true << true << false
                                           << true << true << 5 << 0 << QByteArray("04A1");
        QTest::newRow("prefix right, suffix wrong") << "4005050004A1" << p << ";" << true << true << false
                                                    << false << false << 0 << 0 << QByteArray();
        // With neither prefix nor suffix, the line still yields a tag, but matched is false, so it
        // also goes on as a reply.
        QTest::newRow("neither: listed, still a reply") << "050004A1" << "" << "" << true << true << false
                                                        << true << false << 5 << 0 << QByteArray("04A1");
        // A source that is not hex, or that the lookup does not know, becomes 255, and parsing
        // goes on with the type and data.
        QTest::newRow("source not hex") << "4005ZZ0004A1" << p << "" << true << true << false
                                        << true << true << 255 << 0 << QByteArray("04A1");
        QTest::newRow("source not in the table") << "4005200004A1" << p << "" << true << true << false
                                                 << true << true << 255 << 0 << QByteArray("04A1");
        QTest::newRow("type not hex") << "400505G004A1" << p << "" << true << true << false
                                      << true << true << 5 << 255 << QByteArray("04A1");
        // The data pair "G4" is not hex and gives 00, while the following pair A1 is still read.
        QTest::newRow("data not hex gives zeros") << "40050500G4A1" << p << "" << true << true << false
                                                  << true << true << 5 << 0 << QByteArray("00A1");
        // Each field switched off in the settings is absent from the line and reads as 255 in the
        // record.
        QTest::newRow("without source") << "40050004A1" << p << "" << false << true << false
                                        << true << true << 255 << 0 << QByteArray("04A1");
        QTest::newRow("without type") << "40050504A1" << p << "" << true << false << false
                                      << true << true << 5 << 255 << QByteArray("04A1");
        QTest::newRow("without source and type") << "400504A1" << p << "" << false << false << false
                                                 << true << true << 255 << 255 << QByteArray("04A1");
        // Type 0x80 from a standard model keeps the data as text, one byte per character, so
        // "AB12" is stored as 41 42 31 32. The OSDP model decodes the same characters as hex.
        QTest::newRow("text from a standard model") << "40050380AB12" << p << "" << true << true << false
                                                    << true << true << 3 << 128 << QByteArray("41423132");
        QTest::newRow("text from an OSDP model") << "40050380AB12" << p << "" << true << true << true
                                                 << true << true << 3 << 128 << QByteArray("AB12");
        QTest::newRow("raw from an OSDP model") << "4005050004A1" << p << "" << true << true << true
                                                << true << true << 5 << 0 << QByteArray("04A1");
    }
    void parse()
    {
        QFETCH(QString, line);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(bool, addSource);
        QFETCH(bool, addType);
        QFETCH(bool, osdpModel);
        QFETCH(bool, listed);
        QFETCH(bool, matched);
        QFETCH(int, src);
        QFETCH(int, typ);
        QFETCH(QByteArray, id);
        // Only prefix, suffix and the two field switches come from the row; the other settings
        // keep their defaults.
        TSerialSettings s;
        s.Prefix = prefix;
        s.Suffix = suffix;
        s.AddSource = addSource;
        s.AddType = addType;
        const TIdentMessage msg = ParseIdentLine(line, s, osdpModel);
        QCOMPARE(msg.listed, listed);
        QCOMPARE(msg.matched, matched);
        if (!listed)
            return;
        QCOMPARE(int(msg.tag.src), src);
        QCOMPARE(int(msg.tag.typ), typ);
        QCOMPARE(IdBytes(msg.tag), QByteArray::fromHex(id));
        // Parsing leaves identcount at 0; the count is set only when TTagList::Add takes the
        // record.
        QCOMPARE(msg.tag.identcount, 0);
    }

    // The message's bytes beyond what a record holds are cut at its size, hex and text alike.
    void overlongMessagesAreCut()
    {
        const TSerialSettings s;
        // The default settings take the "4005" prefix with source 05 and type 00. The 4200 '7'
        // characters are 2100 hex bytes of 0x77, more than a record holds.
        const QString hex = QStringLiteral("40050500") + QString(2100 * 2, QLatin1Char('7'));
        const TIdentMessage h = ParseIdentLine(hex, s, false);
        QVERIFY(h.listed);
        QCOMPARE(int(h.tag.idlen), TAG_ID_MAX);
        QCOMPARE(int(h.tag.id[TAG_ID_MAX - 1]), 0x77);

        // Type 0x80 selects text, so each of the 3000 characters is one byte.
        const QString text = QStringLiteral("40050380") + QString(3000, QLatin1Char('x'));
        const TIdentMessage t = ParseIdentLine(text, s, false);
        QVERIFY(t.listed);
        QCOMPARE(int(t.tag.idlen), TAG_ID_MAX);
        QCOMPARE(int(t.tag.id[TAG_ID_MAX - 1]), int('x'));
    }

    // The ID-source value goes back through the lookup table of the pages.
    void sourceThroughLookupTable()
    {
        // The global lookup is replaced and then reset to a default TTagLookups before the
        // comparison. A failing QCOMPARE returns at once, and this order keeps a failure from
        // leaving the override for other tests.
        TagLookups().IDSourceTableFind = [](int v) { return uint8_t(v == 0x42 ? ID_TAG_SOURCE_BLUETOOTH : 255); };
        const TIdentMessage msg = ParseIdentLine(QStringLiteral("4005420004A1"), TSerialSettings(), false);
        TagLookups() = TTagLookups();
        QCOMPARE(int(msg.tag.src), int(ID_TAG_SOURCE_BLUETOOTH));
    }

    void sameIdentificationCounts()
    {
        // Add returns the index of the entry it used. A repeat keeps its index and raises
        // identcount, while Received counts every call: 3 here, with 2 entries.
        TTagList list;
        QCOMPARE(list.Add(Tag("04A1B2C3")), 0);
        QCOMPARE(list.Add(Tag("11223344")), 1);
        QCOMPARE(list.Add(Tag("04A1B2C3")), 0);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.At(0).identcount, 2);
        QCOMPARE(list.At(1).identcount, 1);
        QCOMPARE(list.Received(), 3);
    }

    // Source and type are not compared: the newest reading replaces the entry.
    void newestReadingReplacesTheEntry()
    {
        TTagList list;
        // Only the identification decides a match, so the second reading merges with the first and
        // its source, type and derived description replace the old ones.
        list.Add(Tag("04A1B2C3", ID_TAG_SOURCE_MIFARE, 0));
        list.Add(Tag("04A1B2C3", ID_TAG_SOURCE_NFC, 8));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(int(list.At(0).src), int(ID_TAG_SOURCE_NFC));
        QCOMPARE(int(list.At(0).typ), 8);
        QCOMPARE(list.At(0).description, QStringLiteral("UID64"));
        QCOMPARE(list.At(0).identcount, 2);
    }

    void shorterReadingOfTheSameCard()
    {
        TTagList list;
        // A shorter id that equals the start of a stored one counts as the same card. Here 04A1
        // merges with 04A1B2C3 at index 1, the entry takes the shorter id, and its count becomes
        // 2.
        list.Add(Tag("AABB"));
        list.Add(Tag("04A1B2C3"));
        QCOMPARE(list.Add(Tag("04A1")), 1);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(IdBytes(list.At(1)), QByteArray::fromHex("04A1"));
        QCOMPARE(list.At(1).identcount, 2);
    }

    // A longer identification is another card, also when its surplus bytes are zeros (the free
    // bytes of the shorter entry are zeros too).
    void longerReadingIsAnotherCard()
    {
        TTagList list;
        // The reverse case: 04A100 is longer than the stored 04A1, so it is added at index 1, and
        // both counts stay at 1.
        list.Add(Tag("04A1"));
        QCOMPARE(list.Add(Tag("04A100")), 1);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.At(0).identcount, 1);
        QCOMPARE(list.At(1).identcount, 1);
    }

    void twentyFirstDropsTheOldest()
    {
        TTagList list;
        // The ids 1000 to 1014 hex are added. Up to the 20th, each goes to index i. Once the list
        // is full, the oldest at index 0 is dropped, the rest move down, and the new one lands at
        // 19: for i = 20, id 1014 goes to 19 and At(0) becomes 1001.
        for (int i = 0; i < 21; ++i)
            QCOMPARE(list.Add(Tag(QByteArray::number(0x1000 + i, 16).constData())), std::min(i, 19));
        QCOMPARE(list.Count(), TTagList::MaxEntries);
        QCOMPARE(IdBytes(list.At(0)), QByteArray::fromHex("1001"));
        QCOMPARE(IdBytes(list.At(19)), QByteArray::fromHex("1014"));
        // The dropped one comes back as new, with a count of 1, and drops the next oldest.
        QCOMPARE(list.Add(Tag("1000")), 19);
        QCOMPARE(list.At(19).identcount, 1);
        QCOMPARE(IdBytes(list.At(0)), QByteArray::fromHex("1002"));
        // Clear empties the entries and also resets the Received total.
        list.Clear();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(list.Received(), 0);
    }

    // The link hands the ID list every line first; a line with a control character in the
    // prefix never matches because the standard protocol keeps only printable characters, so
    // it goes on as an ordinary line (only logged: no command asked for it).
    void controlCharacterPrefixNeverMatches()
    {
        // The link runs on end a of the in-memory pair, and the test writes raw bytes into end b
        // as the device would.
        TMemoryPortPair pair;
        TCommLink link(pair.a());
        link.SetComPort(QStringLiteral("COM3"));
        QVERIFY(link.OpenPort());
        pair.b()->open();
        TSerialSettings s;
        // The prefix starts with STX, which the received line never keeps.
        s.Prefix = QStringLiteral("\x02" "4005");
        TTagList list;
        QStringList replies;
        // Like the application hook: it lists a tag whenever one is parsed, and returns matched so
        // the link knows whether the line was taken as an identification.
        link.Hooks.OnReceiveID = [&](const QString &line) {
            const TIdentMessage msg = ParseIdentLine(line, s, false);
            if (msg.listed)
                list.Add(msg.tag);
            return msg.matched;
        };
        // Collects lines passed on as replies; both parts of the test expect none.
        link.Hooks.OnReceive = [&](int, const QString &args, const uint8_t *, int) { replies << args; };
        QStringList logged;
        QObject::connect(&link, &TCommLink::lineReceived, &link, [&](const QString &line) { logged << line; });
        pair.b()->write(QByteArray("\x02" "4005050004A1B2C3\r\n"));
        // QTRY_COMPARE runs the event loop until the line arrives. The logged text shows that the
        // STX and the CR LF were removed before the hook saw it.
        QTRY_COMPARE(logged.size(), 1);
        QCOMPARE(logged.first(), QStringLiteral("4005050004A1B2C3"));
        // The stripped line cannot start with "\x02" "4005", so nothing is listed, even though the
        // rest of the message is well formed.
        QCOMPARE(list.Count(), 0);
        QVERIFY(replies.isEmpty());

        // With the printable prefix the same message is listed and is no reply.
        s.Prefix = QStringLiteral("4005");
        // The same bytes again, but the stripped line now starts with the printable prefix, so the
        // tag is listed. Because matched is true, it is not passed on as a reply.
        pair.b()->write(QByteArray("\x02" "4005050004A1B2C3\r\n"));
        QTRY_COMPARE(list.Count(), 1);
        QVERIFY(replies.isEmpty());
    }
};

ZTEST_REGISTER(TestTagList)
#include "tst_taglist.moc"
