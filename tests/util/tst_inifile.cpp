// The INI document behind configuration documents and the settings file.
#include "TestRegistry.h"
#include "util/UIniFile.h"

// Checks TMemIniFile, an INI document held in memory: text goes in through SetStrings or SetText,
// is read and changed through the Read, Write, Delete and Erase methods, and comes back out
// through GetStrings or Text. Parse builds a document from lines, and several tests parse the
// output of GetStrings again to prove that what is written reads back the same. Lookups of
// sections and keys ignore letter case, while the written lines keep the spelling and order of the
// input. Each _data slot adds named rows for the slot of the same name.
class TestIniFile : public QObject {
    Q_OBJECT

    static TMemIniFile Parse(const QStringList &lines)
    {
        // Returned by value, so each test owns its own document and no state is shared between
        // tests.
        TMemIniFile ini;
        ini.SetStrings(lines);
        return ini;
    }

private slots:
    void lookupIgnoresLetterCase()
    {
        const TMemIniFile ini = Parse({"[FrameSerial]", "AddSource=1", "Prefix=<STX>"});
        QCOMPARE(ini.ReadString("frameserial", "PREFIX", "x"), QStringLiteral("<STX>"));
        QCOMPARE(ini.ReadInteger("FRAMESERIAL", "addsource", 7), 1);
        QVERIFY(ini.SectionExists("FRAMEserial"));
        QVERIFY(ini.ValueExists("frameSerial", "aDDsource"));
        QVERIFY(!ini.ValueExists("FrameSerial", "Suffix"));
        QVERIFY(!ini.SectionExists("FrameWiegand"));
        // A missing section gives the default, just as a missing key does.
        QCOMPARE(ini.ReadString("FrameWiegand", "Prefix", "dflt"), QStringLiteral("dflt"));
    }

    // A document from another version keeps what this one does not know, in its order.
    void roundTripKeepsOrderAndUnknownSections()
    {
        // The blank lines are part of the expected GetStrings output, so a document that is read
        // in comes back line for line.
        const QStringList lines = {
            "[Zeta]", "b=2", "a=1", "",
            "[FrameFuture]", "Unknown=keep me", "",
            "[Alpha]", "z=26",
        };
        TMemIniFile ini = Parse(lines);
        // Sections come back in file order, not sorted.
        QCOMPARE(ini.ReadSections(), (QStringList{"Zeta", "FrameFuture", "Alpha"}));
        QCOMPARE(ini.ReadSection("zeta"), (QStringList{"b", "a"}));
        QCOMPARE(ini.GetStrings(), lines);

        // Changing one section must not drop the unknown section; the parse of the new output
        // proves that it survived.
        ini.WriteString("Alpha", "y", "25");
        TMemIniFile again = Parse(ini.GetStrings());
        QCOMPARE(again.ReadString("FrameFuture", "Unknown", ""), QStringLiteral("keep me"));
        QCOMPARE(again.ReadSection("Alpha"), (QStringList{"z", "y"}));
    }

    void writingKeepsPositionAndSpelling()
    {
        TMemIniFile ini = Parse({"[Sec]", "First=1", "MixedCase=2", "Last=3", "[Other]", "k=v"});
        // An existing key is changed in place and keeps its stored spelling, "MixedCase" under
        // "[Sec]", whatever case the caller used.
        ini.WriteInteger("SEC", "mixedcase", 20);
        // A new key goes after the last key of its section.
        ini.WriteString("sec", "New", "n");
        ini.WriteBool("Added", "Flag", true);
        // The output holds one blank line between sections even where the input had none, and none
        // after the last section; a new section is appended at the end.
        QCOMPARE(ini.GetStrings(), (QStringList{"[Sec]", "First=1", "MixedCase=20", "Last=3", "New=n", "",
                                                "[Other]", "k=v", "", "[Added]", "Flag=1"}));
    }

    void booleansAreWrittenAsOneAndZero()
    {
        TMemIniFile ini;
        ini.WriteBool("options", "autoupdatecheck", true);
        ini.WriteBool("options", "other", false);
        // A document that starts empty gets no leading blank line.
        QCOMPARE(ini.GetStrings(), (QStringList{"[options]", "autoupdatecheck=1", "other=0"}));
        QCOMPARE(ini.ReadBool("options", "autoupdatecheck", false), true);
        QCOMPARE(ini.ReadBool("options", "other", true), false);
    }

    void readInteger_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");  // default is -99
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("negative") << "-42" << -42;
        // "$1F" is hex 0x1F, that is 31.
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x1F" << 31;
        QTest::newRow("0X hex") << "0X1f" << 31;
        QTest::newRow("blanks around") << "  12  " << 12;
        // The 32 bits of $FFFFFFFF are expected to read back as int -1, so an unsigned value
        // written in hex keeps its bit pattern.
        QTest::newRow("unsigned field written as hex") << "$FFFFFFFF" << -1;
        // int(0x80000000u) is -2147483648, the smallest int, which must still parse.
        QTest::newRow("int min") << "-2147483648" << int(0x80000000u);
        // 2147483648 is one above the largest int, so it gives the default rather than wrapping;
        // 0x100000000 needs 33 bits and fails the same way.
        QTest::newRow("too big") << "2147483648" << -99;
        QTest::newRow("hex too big") << "0x100000000" << -99;
        QTest::newRow("word") << "abc" << -99;
        QTest::newRow("boolean word") << "true" << -99;
        QTest::newRow("empty") << "" << -99;
        QTest::newRow("fraction") << "1.5" << -99;
        // The whole trimmed value must be a number, or the default is returned.
        QTest::newRow("trailing text") << "12ab" << -99;
        QTest::newRow("prefix only") << "0x" << -99;
    }
    void readInteger()
    {
        QFETCH(QString, value);
        QFETCH(int, result);
        const TMemIniFile ini = Parse({"[s]", "k=" + value});
        QCOMPARE(ini.ReadInteger("s", "k", -99), result);
    }

    void readBool_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("result");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        // Any integer other than zero counts as true, and a hex zero counts as false.
        QTest::newRow("any non-zero") << "-3" << false << true;
        QTest::newRow("hex zero") << "$0" << true << false;
        // A value that is not an integer gives the default, even the words "yes" or "true".
        QTest::newRow("word gives default true") << "yes" << true << true;
        QTest::newRow("word gives default false") << "true" << false << false;
    }
    void readBool()
    {
        QFETCH(QString, value);
        QFETCH(bool, def);
        QFETCH(bool, result);
        const TMemIniFile ini = Parse({"[s]", "k=" + value});
        QCOMPARE(ini.ReadBool("s", "k", def), result);
        QCOMPARE(ini.ReadBool("s", "missing", def), def);
    }

    void malformedLinesAreSkipped()
    {
        const TMemIniFile ini = Parse({
            "orphan=before any section",
            "",
            "[Good]",
            "; a comment=with equals",
            "no equals sign here",
            "=no key",
            "[not a section",
            "  spaced key  =  value with blanks ",
            "a=b=c",
            "empty=",
            "   ",
            "[ Trimmed ]",
            "x=1",
        });
        // The line before any section, the comment line, the line without '=', the line with no
        // key and the unclosed bracket are all dropped, and "[ Trimmed ]" is read as "Trimmed".
        QCOMPARE(ini.ReadSections(), (QStringList{"Good", "Trimmed"}));
        QCOMPARE(ini.ReadSection("Good"), (QStringList{"spaced key", "a", "empty"}));
        // Only the key is trimmed; the value is the text after the first '=', blanks and all, so
        // "a=b=c" gives "b=c".
        QCOMPARE(ini.ReadString("Good", "spaced key", ""), QStringLiteral("  value with blanks "));
        QCOMPARE(ini.ReadString("Good", "a", ""), QStringLiteral("b=c"));
        // An empty value exists and reads as an empty string, not as the default.
        QCOMPARE(ini.ReadString("Good", "empty", "dflt"), QString());
        QVERIFY(ini.ValueExists("Good", "empty"));
        QCOMPARE(ini.ReadInteger("trimmed", "x", 0), 1);
    }

    // A blank prefix or suffix of the serial output is a value of its own.
    void blanksOfValuesSurviveARoundTrip()
    {
        TMemIniFile ini;
        // A value made only of a blank must survive both writing and reading again.
        ini.WriteString("FrameSerial", "Suffix", " ");
        ini.WriteString("FrameSerial", "Prefix", " <STX> ");
        const TMemIniFile back = Parse(ini.GetStrings());
        QCOMPARE(back.ReadString("FrameSerial", "Suffix", "x"), QStringLiteral(" "));
        QCOMPARE(back.ReadString("FrameSerial", "Prefix", "x"), QStringLiteral(" <STX> "));
    }

    // A value must not be able to start a line of its own (and so fake a section or key).
    void lineBreaksInValuesCannotInjectLines()
    {
        TMemIniFile ini;
        ini.WriteString("FrameApplSettings", "Description", "line1\r\n[Evil]\nPassword=1");
        // Only two lines: the section header and one key line, whatever line breaks the value
        // held.
        QCOMPARE(ini.GetStrings().size(), 2);
        const TMemIniFile back = Parse(ini.GetStrings());
        QCOMPARE(back.ReadSections(), QStringList{"FrameApplSettings"});
        // The value read back from the output must equal what the writing document returns.
        QCOMPARE(back.ReadString("FrameApplSettings", "Description", ""),
                 ini.ReadString("FrameApplSettings", "Description", ""));
    }

    // A section or key name is printable ASCII (from a hand-made file, or written through the
    // class): a control character becomes a blank, any other character a "?", read as written.
    // A value keeps every character but the line breaks.
    void namesArePrintableAscii_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("as");
        // Control characters, DEL and the C1 range 0x80 to 0x9F become a blank in names; other
        // characters outside ASCII become "?".
        QTest::newRow("SOH") << QString(QChar(0x01)) << " ";
        QTest::newRow("TAB") << QString(QChar(0x09)) << " ";
        QTest::newRow("ESC") << QString(QChar(0x1B)) << " ";
        QTest::newRow("DEL") << QString(QChar(0x7F)) << " ";
        QTest::newRow("C1 0x81") << QString(QChar(0x81)) << " ";
        QTest::newRow("C1 0x9D") << QString(QChar(0x9D)) << " ";
        QTest::newRow("e acute") << QString(QChar(0xE9)) << "?";
        QTest::newRow("euro sign") << QString(QChar(0x20AC)) << "?";
    }

    void namesArePrintableAscii()
    {
        QFETCH(QString, ch);
        QFETCH(QString, as);
        // The names are altered, but the value keeps the character unchanged.
        const QStringList expected{"[Se" + as + "ction]", "ke" + as + "y=va" + ch + "lue"};
        const TMemIniFile parsed = Parse({"[Se" + ch + "ction]", "ke" + ch + "y=va" + ch + "lue"});
        QCOMPARE(parsed.GetStrings(), expected);

        TMemIniFile written;
        // The leading blank and trailing TAB around the key are expected to vanish from the
        // written line, so names are trimmed on writing too.
        written.WriteString("Se" + ch + "ction", " ke" + ch + "y\t", "va" + ch + "lue");
        QCOMPARE(written.GetStrings().last(), expected.last());
        QCOMPARE(written.GetStrings().first(), expected.first());
        // Found under the name as it was given, and under the name as it was written.
        QCOMPARE(written.ReadString("Se" + ch + "ction", "ke" + ch + "y", ""), "va" + ch + "lue");
        QCOMPARE(written.ReadString("Se" + as + "ction", "ke" + as + "y", ""), "va" + ch + "lue");
        // Parsing the written lines again changes nothing, so the replacement is stable.
        QCOMPARE(Parse(written.GetStrings()).GetStrings(), written.GetStrings());
    }

    void duplicatesFirstOccurrenceWins()
    {
        // "K" repeats "k" and "[s]" repeats "[S]" when case is ignored; the first of each wins,
        // yet the key of the repeated section is still reached through "S".
        TMemIniFile ini = Parse({"[S]", "k=first", "K=second", "[s]", "other=1"});
        QCOMPARE(ini.ReadSections(), QStringList{"S"});
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("first"));
        QCOMPARE(ini.ReadInteger("S", "other", 0), 1);
        ini.WriteString("S", "k", "changed");
        // Writing changes only the first "k"; the duplicate "K" stays listed as its own key.
        QCOMPARE(ini.ReadSection("S"), (QStringList{"k", "K", "other"}));
        ini.DeleteKey("S", "k");
        // Deleting the first "k" uncovers "K", whose value then answers.
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("second"));
    }

    void eraseAndDelete()
    {
        TMemIniFile ini = Parse({"[A]", "a=1", "[B]", "b1=1", "b2=2", "b3=3", "[C]", "c=3"});
        ini.DeleteKey("b", "B2");
        QCOMPARE(ini.ReadSection("B"), (QStringList{"b1", "b3"}));
        QCOMPARE(ini.ReadInteger("B", "b3", 0), 3);
        // Deleting a missing key or erasing a missing section is expected to do nothing.
        ini.DeleteKey("B", "missing");
        ini.DeleteKey("Missing", "b1");
        ini.EraseSection("a");
        ini.EraseSection("Missing");
        QCOMPARE(ini.ReadSections(), (QStringList{"B", "C"}));
        // Positions moved: lookups of the sections after the erased one still work.
        QCOMPARE(ini.ReadInteger("C", "c", 0), 3);
        ini.WriteString("c", "d", "4");
        QCOMPARE(ini.ReadSection("C"), (QStringList{"c", "d"}));
        // An erased section lists no keys.
        QVERIFY(ini.ReadSection("A").isEmpty());
        ini.Clear();
        QVERIFY(ini.ReadSections().isEmpty());
        QVERIFY(ini.GetStrings().isEmpty());
    }

    void textSplitsAnyLineBreak()
    {
        TMemIniFile ini;
        // CR LF, LF and a lone CR each end a line, and the final break adds no empty line.
        ini.SetText("[A]\r\nx=1\r\n[B]\ny=2\r[C]\rz=3\r\n");
        QCOMPARE(ini.ReadSections(), (QStringList{"A", "B", "C"}));
        QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("1"));
        QCOMPARE(ini.ReadString("B", "y", ""), QStringLiteral("2"));
        // Text joins the lines with LF only, ends with LF and adds the blank lines between
        // sections.
        QCOMPARE(ini.Text(), QStringLiteral("[A]\nx=1\n\n[B]\ny=2\n\n[C]\nz=3\n"));
        // Lines that still carry the CR of a CR LF file.
        ini.SetStrings({"[A]\r", "x=1\r"});
        // The trailing CR is stripped, so the key still reads as "1".
        QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("1"));
        // An empty document gives an empty text, not a lone LF.
        QCOMPARE(TMemIniFile().Text(), QString());
    }

    void manyKeysStayReachable()
    {
        // 50 sections of 100 keys each, 5000 key lines in all.
        QStringList lines;
        for (int s = 0; s < 50; ++s) {
            lines << QStringLiteral("[Section%1]").arg(s);
            for (int k = 0; k < 100; ++k)
                lines << QStringLiteral("Key%1=%2").arg(k).arg(s * 1000 + k);
        }
        TMemIniFile ini = Parse(lines);
        // Erasing a section in the middle moves every later section.
        ini.EraseSection("Section10");
        // Section 49, key 99 holds 49 * 1000 + 99 = 49099.
        QCOMPARE(ini.ReadInteger("SECTION49", "KEY99", -1), 49099);
        QCOMPARE(ini.ReadInteger("Section11", "Key0", -1), 11000);
        QCOMPARE(ini.ReadInteger("Section10", "Key0", -1), -1);
        // 50 sections less the erased one leaves 49.
        QCOMPARE(ini.ReadSections().size(), 49);
    }
};

ZTEST_REGISTER(TestIniFile)
#include "tst_inifile.moc"
