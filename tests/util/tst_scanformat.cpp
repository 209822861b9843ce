// The scanf-style reader, IsHexChar and the temporary folder.
#include "TestRegistry.h"
#include "util/CFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstring>
#include <deque>

// Registers QList<QVariant> as a meta-type so QTest can keep the expected lists of scan_data in a
// column.
Q_DECLARE_METATYPE(QList<QVariant>)

namespace {
// Every target starts with a marker, so a row can show which targets were left alone.
const int IntMark = -7777;
// Each text target starts as this string, so an expected entry of T means that text target was
// never stored.
const QString TextMark = QStringLiteral("untouched");
} // namespace

// Data-driven checks of ScanFormat writing into a list of TScanTarget pointers and raising
// TScanError, plus IsHexChar and GetTempFolder.
class TestScanFormat : public QObject {
    Q_OBJECT
private slots:
    // "expected" lists the targets after the scan; the type of each entry picks the target's
    // type (int, qlonglong, short, uint, double, QString, QByteArray) and every target starts
    // at its marker.
    void scan_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        // count is the value ScanFormat must return, the number of targets that were stored.
        QTest::addColumn<int>("count");
        QTest::addColumn<QVariantList>("expected");
        const QVariant I(IntMark);
        const QVariant T(TextMark);

        // How the update check splits version texts.
        QTest::newRow("version with more parts") << "1.68.0.0" << "%d.%d" << 2 << QVariantList{1, 68};
        QTest::newRow("version with trailing newline") << "1.69\r\n" << "%d.%d" << 2 << QVariantList{1, 69};
        // The first %d stores 2, then the literal dot meets the end of input, so 1 is returned and
        // the second int keeps IntMark.
        QTest::newRow("no minor: dot finds no input") << "2" << "%d.%d" << 1 << QVariantList{2, I};
        // Empty input returns 0, not a negative end-of-input value.
        QTest::newRow("empty text") << "" << "%d.%d" << 0 << QVariantList{I, I};
        // Blanks before the dot and before 68 are skipped although the format has none.
        QTest::newRow("blanks around the dot") << "1 . 68" << "%d.%d" << 2 << QVariantList{1, 68};
        // A comma where the format wants a dot stops the scan after one conversion.
        QTest::newRow("other separator ends the scan") << "1,68" << "%d.%d" << 1 << QVariantList{1, I};
        QTest::newRow("not a number") << "v1.68" << "%d.%d" << 0 << QVariantList{I, I};
        QTest::newRow("unread input ignored") << "5 rest" << "%d" << 1 << QVariantList{5};

        // Whitespace is BS, LF, CR and blank; a tab is not.
        QTest::newRow("BS CR LF blank skipped") << "\b\r\n 5" << "%d" << 1 << QVariantList{5};
        QTest::newRow("tab is no whitespace") << "\t5" << "%d" << 0 << QVariantList{I};
        // A format blank may match zero whitespace, so the comma after 7 still lines up with the
        // literal comma.
        QTest::newRow("blank in format matches none") << "7,8" << "%d ,%d" << 2 << QVariantList{7, 8};
        // %*d reads 7 but uses no target, so 8 lands in the first target and the second keeps
        // IntMark.
        QTest::newRow("suppressed then stored") << "7 8" << "%*d %d" << 1 << QVariantList{8, I};
        QTest::newRow("literal before conversion") << "ab" << "a%c" << 1 << QVariantList{"b"};
        // The format's %% is matched against two percent signs in the input: "%%5" gives 5 here,
        // while the single '%' of the next row gives 0.
        QTest::newRow("double percent literal") << "%%5" << "%%%d" << 1 << QVariantList{5};
        QTest::newRow("single percent does not match %%") << "%5" << "%%%d" << 0 << QVariantList{I};

        // Widths and number kinds.
        QTest::newRow("width cuts the field") << "12345" << "%3d%d" << 2 << QVariantList{123, 45};
        QTest::newRow("hex with 0x") << "0x1F" << "%x" << 1 << QVariantList{31};
        QTest::newRow("hex with 0X") << "0X1f" << "%x" << 1 << QVariantList{31};
        QTest::newRow("hex with $") << "$1F" << "%x" << 1 << QVariantList{31};
        QTest::newRow("bare hex") << "ff" << "%x" << 1 << QVariantList{255};
        // Eight hex digits fit 32 bits and are stored as the int with that bit pattern, -1.
        QTest::newRow("hex all bits") << "FFFFFFFF" << "%x" << 1 << QVariantList{-1};
        // Nine hex digits are more than 32 bits, so the conversion fails instead of wrapping.
        QTest::newRow("hex above 32 bits") << "1FFFFFFFF" << "%x" << 0 << QVariantList{I};
        QTest::newRow("hex prefix only") << "0x" << "%x" << 0 << QVariantList{I};
        QTest::newRow("int above range") << "2147483648" << "%d" << 0 << QVariantList{I};
        QTest::newRow("lone minus") << "-" << "%d" << 0 << QVariantList{I};
        // The minus after the digit makes the whole field fail; 1 is not stored on its own.
        QTest::newRow("minus inside number") << "1-2" << "%d" << 0 << QVariantList{I};
        // %h covers -32768 to 32767; 32768 and 40000 fail and the short keeps short(-7777).
        QTest::newRow("16-bit") << "-32768" << "%h" << 1 << QVariantList{QVariant::fromValue<short>(-32768)};
        QTest::newRow("16-bit max") << "32767" << "%h" << 1 << QVariantList{QVariant::fromValue<short>(32767)};
        QTest::newRow("16-bit one above max") << "32768" << "%h" << 0 << QVariantList{QVariant::fromValue<short>(-7777)};
        QTest::newRow("16-bit out of range") << "40000" << "%h" << 0 << QVariantList{QVariant::fromValue<short>(-7777)};
        // %i reads into a qlonglong up to its largest value.
        QTest::newRow("64-bit") << "9223372036854775807" << "%i" << 1
                                << QVariantList{QVariant::fromValue<qlonglong>(9223372036854775807LL)};
        // %u takes values up to 4294967295; a minus sign or a value one above fails and the target
        // keeps uint(-7777).
        QTest::newRow("unsigned max") << "4294967295" << "%u" << 1 << QVariantList{QVariant::fromValue<uint>(4294967295u)};
        QTest::newRow("unsigned takes no minus") << "-1" << "%u" << 0 << QVariantList{QVariant::fromValue<uint>(uint(-7777))};
        QTest::newRow("unsigned above 32 bits") << "4294967296" << "%u" << 0 << QVariantList{QVariant::fromValue<uint>(uint(-7777))};
        // %p takes $ or 0x hex and also signed decimal.
        QTest::newRow("pointer hex") << "$10" << "%p" << 1 << QVariantList{16};
        QTest::newRow("pointer 0x") << "0x10" << "%p" << 1 << QVariantList{16};
        QTest::newRow("pointer decimal") << "-5" << "%p" << 1 << QVariantList{-5};
        // The target decides the result of %m: a qlonglong gets the value times 10000 (12 gives
        // 120000), a double gets the plain number (-12 gives -12.0).
        QTest::newRow("currency") << "12" << "%m" << 1 << QVariantList{QVariant::fromValue<qlonglong>(120000)};
        QTest::newRow("currency as number") << "-12" << "%m" << 1 << QVariantList{-12.0};
        // %f, %e and %g all take an exponent, a leading dot and a plus sign.
        QTest::newRow("float exponent") << "1.5e3" << "%f" << 1 << QVariantList{1500.0};
        QTest::newRow("float leading dot") << "-.5" << "%e" << 1 << QVariantList{-0.5};
        QTest::newRow("float plus sign") << "+2.25" << "%g" << 1 << QVariantList{2.25};
        // An exponent without digits, a dot alone, two signs and an exponent too large for a
        // double all fail, leaving -7777.0.
        QTest::newRow("float bad exponent") << "1e" << "%f" << 0 << QVariantList{-7777.0};
        QTest::newRow("float dot only") << "." << "%f" << 0 << QVariantList{-7777.0};
        QTest::newRow("float two signs") << "+-1" << "%f" << 0 << QVariantList{-7777.0};
        QTest::newRow("float overflow") << "1e99999" << "%f" << 0 << QVariantList{-7777.0};

        // Text fields.
        QTest::newRow("string skips whitespace") << "  hello world" << "%s %s" << 2 << QVariantList{"hello", "world"};
        QTest::newRow("string width") << "hello" << "%3s%s" << 2 << QVariantList{"hel", "lo"};
        // %c skips no whitespace: the first blank is stored.
        QTest::newRow("char takes whitespace") << "  ab" << "%c" << 1 << QVariantList{" "};
        // %3c on two characters stops at the end of input, stores "ab" and still counts as one
        // conversion.
        QTest::newRow("char width stops at end") << "ab" << "%3c" << 1 << QVariantList{"ab"};
        QTest::newRow("char after suppressed char") << "ab" << "%*c%c" << 1 << QVariantList{"b"};
        // %c with nothing left stores nothing and returns 0.
        QTest::newRow("char at end of input") << "" << "%c" << 0 << QVariantList{T};
        // A field of characters outside Latin-1 is stored whole by %s and ends at the blank.
        QTest::newRow("wide characters in a string") << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9 x") << "%s" << 1
                                                     << QVariantList{QString::fromUtf8("\xE2\x82\xAC\xC3\xA9")};

        // Bracket sets.
        QTest::newRow("range set") << "abcd" << "%[a-c]s" << 1 << QVariantList{"abc"};
        QTest::newRow("set ends the conversion") << "abcd" << "%[a-c]" << 1 << QVariantList{"abc"};
        // The c kind after a set reads one member by default, "a".
        QTest::newRow("set as char") << "abc" << "%[ab]c" << 1 << QVariantList{"a"};
        QTest::newRow("set as char with width") << "bac" << "%2[ab]c" << 1 << QVariantList{"ba"};
        // The width may also follow the set: 2 stops the field at "ab".
        QTest::newRow("width after set") << "abc" << "%[a-z]2s" << 1 << QVariantList{"ab"};
        // When the first character is not a member, an empty text is stored and still counted.
        QTest::newRow("set matching nothing stores empty") << "xyz" << "%[a-c]s" << 1 << QVariantList{""};
        // A ']' right after '[' is a member, so the set is ']' and 'a' and the field is "a]".
        QTest::newRow("bracket first is a member") << "a]b" << "%[]a]s" << 1 << QVariantList{"a]"};
        // After '^' a leading ']' is also a member, so the complement stops at the first ']' and
        // stores "xy".
        QTest::newRow("complement with bracket") << "xy]z" << "%[^]]s" << 1 << QVariantList{"xy"};
        QTest::newRow("range of one character") << "aab" << "%[a-a]s" << 1 << QVariantList{"aa"};
        QTest::newRow("complement") << "zzab" << "%[^a]s" << 1 << QVariantList{"zz"};
        // The complement of 'b' still stops at a character outside the byte range, so only "a" is
        // stored.
        QTest::newRow("complement excludes wide characters") << QString::fromUtf8("a\xE2\x82\xAC") << "%[^b]s" << 1
                                                             << QVariantList{"a"};
        // A '-' just before ']' is a member, not a range.
        QTest::newRow("trailing minus is a member") << "-x-y" << "%[x-]s" << 1 << QVariantList{"-x-"};
        // A backslash makes '-' and ']' plain members, so the set is 'a', '-' and ']'.
        QTest::newRow("escaped minus and bracket") << "a-]b" << "%[a\\-\\]]s" << 1 << QVariantList{"a-]"};
        // The suppressed set eats the letters without a target, so 12 goes to the first int and
        // the second keeps IntMark.
        QTest::newRow("suppressed set then number") << "abc12" << "%*[a-z]%d" << 1 << QVariantList{12, I};
        QTest::newRow("set then literal") << "ab,1" << "%[a-z],%d" << 2 << QVariantList{"ab", 1};

        // Bad sets and bad formats end the scan quietly with the count so far.
        QTest::newRow("reversed range") << "abc" << "%[c-a]s" << 0 << QVariantList{T};
        QTest::newRow("unclosed set") << "abc" << "%[abc" << 0 << QVariantList{T};
        QTest::newRow("set ends in escape") << "abc" << "%[a\\" << 0 << QVariantList{T};
        QTest::newRow("set ends in range") << "abc" << "%[a-" << 0 << QVariantList{T};
        QTest::newRow("empty set") << "abc" << "%[]s" << 0 << QVariantList{T};
        // A member outside the byte range makes the set bad.
        QTest::newRow("wide set member") << "abc" << QString::fromUtf8("%[\xE2\x82\xAC]s") << 0 << QVariantList{T};
        // The d after a set makes no number: the digits are stored as the text "12".
        QTest::newRow("set with a number kind") << "12" << "%[0-9]d" << 1 << QVariantList{"12"};
        // Only the first bracket opens a set; the rest is matched literally, so "a" is stored and
        // the literal '[' then fails against 'b'.
        QTest::newRow("second bracket is a literal") << "abc" << "%[a][b]s" << 1 << QVariantList{"a"};
        // Each bad format returns 0 and leaves the target at IntMark: lone %, unknown or
        // upper-case kind, width with no kind, zero width, a width too large, and two widths.
        QTest::newRow("lone percent") << "5" << "%" << 0 << QVariantList{I};
        QTest::newRow("unknown kind") << "5" << "%q" << 0 << QVariantList{I};
        QTest::newRow("upper-case kind") << "5" << "%D" << 0 << QVariantList{I};
        QTest::newRow("ends after width") << "5" << "%5" << 0 << QVariantList{I};
        QTest::newRow("zero width") << "5" << "%0d" << 0 << QVariantList{I};
        QTest::newRow("huge width") << "5" << "%99999999999d" << 0 << QVariantList{I};
        QTest::newRow("two widths") << "5" << "%2*3d" << 0 << QVariantList{I};
        // A bad conversion after a good one keeps the count reached so far, 1.
        QTest::newRow("bad format after a value") << "5 6" << "%d %q" << 1 << QVariantList{5, I};
        // A star after the width still suppresses: "12" is read and dropped, then 3 and 4 are
        // stored.
        QTest::newRow("star and width in any order") << "123 4" << "%2*d%d %d" << 2 << QVariantList{3, 4};
    }

    void scan()
    {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(int, count);
        QFETCH(QVariantList, expected);

        // Stable storage: std::deque keeps element addresses while it grows at the end.
        std::deque<int> ints;
        std::deque<qlonglong> longs;
        std::deque<short> shorts;
        std::deque<uint> uints;
        std::deque<double> doubles;
        std::deque<QString> texts;
        // Each TScanTarget points into one of the deques; they are added in the order of expected,
        // the order in which ScanFormat fills them.
        std::vector<TScanTarget> targets;
        // The QVariant type of each expected entry picks the deque and the marker; QString and
        // QByteArray entries fall to the default and become text targets.
        for (const QVariant &e : expected) {
            switch (e.typeId()) {
            case QMetaType::Int: targets.emplace_back(&ints.emplace_back(IntMark)); break;
            case QMetaType::LongLong: targets.emplace_back(&longs.emplace_back(IntMark)); break;
            case QMetaType::Short: targets.emplace_back(&shorts.emplace_back(short(IntMark))); break;
            case QMetaType::UInt: targets.emplace_back(&uints.emplace_back(uint(IntMark))); break;
            case QMetaType::Double: targets.emplace_back(&doubles.emplace_back(IntMark)); break;
            default: targets.emplace_back(&texts.emplace_back(TextMark)); break;
            }
        }
        // The count is checked first; a failing QCOMPARE ends the test function, so values are
        // only compared when the count is right.
        QCOMPARE(ScanFormat(input, format, targets), count);

        QVariantList got;
        // One cursor per deque reads the targets back in the order they were created.
        size_t ii = 0, il = 0, is = 0, iu = 0, id = 0, it = 0;
        for (const QVariant &e : expected) {
            switch (e.typeId()) {
            case QMetaType::Int: got << ints[ii++]; break;
            case QMetaType::LongLong: got << longs[il++]; break;
            // The short goes through fromValue so its type matches expected entries built with
            // fromValue<short>.
            case QMetaType::Short: got << QVariant::fromValue(shorts[is++]); break;
            case QMetaType::UInt: got << uints[iu++]; break;
            case QMetaType::Double: got << doubles[id++]; break;
            default: got << QVariant(texts[it++]); break;
            }
        }
        QVariantList want;
        // Text entries are turned into QString on the expected side so they compare with the
        // QString values read back.
        for (const QVariant &e : expected)
            want << (e.typeId() == QMetaType::QString || e.typeId() == QMetaType::QByteArray ? QVariant(e.toString()) : e);
        QCOMPARE(got, want);
    }

    void tooFewTargetsIsRaised_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        // Only 0 or 1 is meaningful here: with 1, a single int target is passed.
        QTest::addColumn<int>("targets");
        QTest::addColumn<bool>("raised");
        // A TScanError is expected only when a conversion that stores a value finds no target
        // left.
        QTest::newRow("no target") << "5" << "%d" << 0 << true;
        QTest::newRow("second value has none") << "1 2" << "%d %d" << 1 << true;
        QTest::newRow("text needs one too") << "ab" << "%s" << 0 << true;
        // Suppressed conversions, empty input and failed conversions ask for no target, so nothing
        // is thrown.
        QTest::newRow("suppressed needs none") << "5" << "%*d" << 0 << false;
        QTest::newRow("nothing read needs none") << "" << "%d" << 0 << false;
        QTest::newRow("failed conversion needs none") << "x" << "%d" << 0 << false;
    }
    void tooFewTargetsIsRaised()
    {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(int, targets);
        QFETCH(bool, raised);
        // first starts at IntMark, so reading 1 afterwards shows the value scanned before the
        // throw was stored.
        int first = IntMark;
        std::vector<TScanTarget> list;
        if (targets > 0)
            list.emplace_back(&first);
        bool caught = false;
        try {
            ScanFormat(input, format, list);
        } catch (const TScanError &e) {
            caught = true;
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Insufficent pointers for format specifiers!"));
        }
        QCOMPARE(caught, raised);
        // Only the row "second value has none" has a target and a throw: 1 is stored before the
        // second %d finds no target.
        if (targets > 0 && raised)
            QCOMPARE(first, 1);  // what was read before the error is stored
    }

    // The conversion decides the value, the target its width: nothing is written past a target.
    void mismatchedTargetsStayInBounds()
    {
        // narrow lies between two four-byte runs filled with 0xEE; a write wider than one byte
        // would change them.
        struct {
            uint8_t before[4];
            uint8_t narrow;
            uint8_t after[4];
        } guard;
        std::memset(&guard, 0xEE, sizeof guard);
        int16_t half = 0;
        // 300 into a uint8_t keeps 300 & 0xFF, which is 44, and 70000 into an int16_t keeps 70000
        // & 0xFFFF, which is 4464.
        QCOMPARE(ScanFormat("300 70000", "%d %i", {&guard.narrow, &half}), 2);
        QCOMPARE(guard.narrow, uint8_t(300 & 0xFF));
        QCOMPARE(half, int16_t(70000 & 0xFFFF));
        for (uint8_t b : guard.before)
            QCOMPARE(b, uint8_t(0xEE));
        for (uint8_t b : guard.after)
            QCOMPARE(b, uint8_t(0xEE));

        QString text;
        int fromText = -1, fromFloat = -1;
        long double precise = 0;
        QByteArray bytes;
        // The target type rules: %x into a QString stores the field text "0x1F", %s into an int
        // parses 123, %f into an int drops the fraction of 3.75, and %s into a QByteArray stores
        // the bytes.
        QCOMPARE(ScanFormat("0x1F 123 3.75 2.5 xyz", "%x %s %f %f %s", {&text, &fromText, &fromFloat, &precise, &bytes}), 5);
        QCOMPARE(text, QStringLiteral("0x1F"));
        QCOMPARE(fromText, 123);
        QCOMPARE(fromFloat, 3);
        QCOMPARE(double(precise), 2.5);
        QCOMPARE(bytes, QByteArray("xyz"));

        int notANumber = -1;
        long long huge = 0;
        // A non-number read into an int stores 0, and 1e300 into a long long stores its largest
        // value; both still count.
        QCOMPARE(ScanFormat("abc 1e300", "%s %f", {&notANumber, &huge}), 2);
        QCOMPARE(notANumber, 0);
        QCOMPARE(huge, std::numeric_limits<long long>::max());

        // A null reference takes nothing but keeps its place.
        int second = 0;
        // The null target takes the 1 but uses up its slot, so 2 goes to the second target and
        // both are counted.
        QCOMPARE(ScanFormat("1 2", "%d %d", {static_cast<int *>(nullptr), &second}), 2);
        QCOMPARE(second, 2);
    }

    // Any format and any input end in a count or TScanError, never a crash or a hang.
    void randomFormatsNeverCrash()
    {
        // A fixed seed gives the same 3000 formats and inputs on every run, so a failure can be
        // repeated.
        QRandomGenerator rng(20260101);
        // The characters are format marks, digits, kinds, separators and whitespace including tab;
        // '%' is listed three times, so it is drawn more often.
        const QString alphabet = QStringLiteral("%%%*[]^-\\0123456789chdiuefgmpxsq .,$xXaAfF\r\n\t");
        // Eight text targets: every kind can write into a QString, so the count can reach at most
        // 8.
        QString values[8];
        std::vector<TScanTarget> targets;
        for (QString &v : values)
            targets.emplace_back(&v);
        for (int round = 0; round < 3000; ++round) {
            QString format, input;
            // bounded(12) gives lengths 0 to 11, so empty formats and empty inputs also occur.
            const int flen = int(rng.bounded(12));
            for (int i = 0; i < flen; ++i)
                format += alphabet[int(rng.bounded(int(alphabet.size())))];
            const int ilen = int(rng.bounded(12));
            for (int i = 0; i < ilen; ++i)
                input += alphabet[int(rng.bounded(int(alphabet.size())))];
            try {
                const int n = ScanFormat(input, format, targets);
                // The failing format is shown in the message.
                QVERIFY2(n >= 0 && n <= 8, qPrintable(format));
            } catch (const TScanError &) {
            }
        }
    }

    void isHexChar_data()
    {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<bool>("hex");
        // The first and last character of each hex range are accepted.
        for (char c : QByteArray("09AFaf"))
            QTest::addRow("%c", c) << QChar(c) << true;
        // The neighbours just outside each range ('/', ':', '@', 'G', '`', 'g') and 'x', 'X',
        // blank and minus are refused.
        for (char c : QByteArray("/:@Gg`xX -"))
            QTest::addRow("'%c'", c) << QChar(c) << false;
        QTest::newRow("fullwidth digit") << QChar(0xFF10) << false;
        QTest::newRow("fullwidth A") << QChar(0xFF21) << false;
        // 0x0141 has the low byte of 'A', so it checks that the full character code is used, not
        // only its low byte.
        QTest::newRow("A above 255") << QChar(0x0141) << false;
    }
    void isHexChar()
    {
        QFETCH(QChar, c);
        QFETCH(bool, hex);
        QCOMPARE(IsHexChar(c), hex);
    }

    void tempFolderEndsWithSeparator()
    {
        const QString tmp = GetTempFolder();
        // The trailing separator lets a file name be appended directly.
        QVERIFY(tmp.endsWith(QDir::separator()));
        QVERIFY(QFileInfo(tmp).isDir());
        // Canonical paths are compared, so links or separator forms in the system temp path do not
        // make the test fail.
        QCOMPARE(QDir(tmp).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    }
};

ZTEST_REGISTER(TestScanFormat)
#include "tst_scanformat.moc"
