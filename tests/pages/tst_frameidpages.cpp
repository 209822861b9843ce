// The identification pages as a person sees them (MIFARE, DESFire, NFC, digital wallet): rows
// shown and folded by read mode, sector select and authentication, the red key edits and the
// wallet's red TCI, the panels by reader model and user mode, and the link to the Bluetooth page.
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigApple.h"
#include "pages/ui/UConfigDesfire.h"
#include "pages/ui/UConfigMifare.h"
#include "pages/ui/UConfigNFC.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

bool Red(QLineEdit *edit) { return !edit->styleSheet().isEmpty(); }

// Rows of a grid whose control is not hidden, by row number.
QList<int> ShownRows(const QList<QLabel *> &labels, QGridLayout *grid)
{
    QList<int> rows;
    for (int row = 0; row < labels.size(); ++row) {
        QWidget *control = grid->itemAtPosition(row, 1)->widget();
        // A label always follows its control.
        if (control->isHidden() != labels[row]->isHidden())
            return {-1};
        if (!control->isHidden())
            rows << row;
    }
    return rows;
}

// Where each of `rows` sits once the layouts have placed the page, counted in row heights
// from the top of its grid: shown rows stack without gaps when the k-th one is in slot k.
QList<int> RowSlots(QWidget *panel, const QList<int> &rows, int rowHeight)
{
    auto *grid = qobject_cast<QGridLayout *>(panel->layout());
    panel->window()->resize(900, 900);
    panel->window()->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QList<int> places;
    for (int row : rows)
        places << grid->itemAtPosition(row, 1)->widget()->geometry().center().y() / rowHeight;
    return places;
}

QList<int> Count(int n)
{
    QList<int> l;
    for (int i = 0; i < n; ++i)
        l << i;
    return l;
}

void Load(TConfigFrame &frame, const QStringList &lines)
{
    TMemIniFile F;
    F.SetStrings(QStringList{'[' + frame.ComponentName() + ']'} + lines);
    frame.LoadConfig(F);
    frame.Config2Controls();
}

QStringList Writes(IMyFrame &page)
{
    QStringList list;
    page.PrepareTransmit(list);
    return list;
}

const QString Key16 = "00112233445566778899AABBCCDDEEFF";

} // namespace

class TestFrameIdPages : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    // Which rows of the MIFARE grid show, by read mode, sector select, authentication and
    // the connected reader; rows 1 to 12 fold away while hidden.
    void mifareRows_data()
    {
        using F = TFrameMifare;
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sectorSelect");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("connectedType"); // 0: no reader
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("CSN") << 0 << 0 << 0 << 0 << QList<int>{F::ROW_READMODE, F::ROW_BYTEORDER};
        QTest::newRow("CSN, MAD selected") << 0 << 1 << 1 << 0 << QList<int>{F::ROW_READMODE, F::ROW_BYTEORDER};
        QTest::newRow("Classic, fixed sector")
            << 1 << 0 << 0 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_SECTORSELECT, F::ROW_SECTORNO, F::ROW_BLOCKNO, F::ROW_KEYSELECT,
                          F::ROW_USERKEY, F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_BYTEORDER, F::ROW_DATACONVERT};
        QTest::newRow("Classic, by MAD")
            << 1 << 1 << 0 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_SECTORSELECT, F::ROW_AID, F::ROW_MADKEY, F::ROW_KEYSELECT,
                          F::ROW_USERKEY, F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_BYTEORDER, F::ROW_DATACONVERT};
        QTest::newRow("Ultralight, no authentication")
            << 2 << 0 << 0 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_PAGENO, F::ROW_ULCAUTH, F::ROW_DATALEN, F::ROW_OFFSET,
                          F::ROW_BYTEORDER, F::ROW_DATACONVERT};
        QTest::newRow("Ultralight C, 3DES")
            << 2 << 0 << 1 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_PAGENO, F::ROW_ULCAUTH, F::ROW_USERKEY, F::ROW_DATALEN,
                          F::ROW_OFFSET, F::ROW_BYTEORDER, F::ROW_DATACONVERT};
        QTest::newRow("Ultralight, ZENTA connected")
            << 2 << 0 << 0 << 9
            << QList<int>{F::ROW_READMODE, F::ROW_PAGENO, F::ROW_ULCAUTH, F::ROW_DATALEN, F::ROW_OFFSET,
                          F::ROW_BYTEORDER, F::ROW_DATACONVERT};
        QTest::newRow("Ultralight, VOSK connected: no authentication row")
            << 2 << 0 << 0 << 3
            << QList<int>{F::ROW_READMODE, F::ROW_PAGENO, F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_BYTEORDER,
                          F::ROW_DATACONVERT};
        QTest::newRow("Plus SL3, fixed")
            << 3 << 0 << 0 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_SECTORSELECT, F::ROW_SECTORNO, F::ROW_BLOCKNO, F::ROW_COMMMODE,
                          F::ROW_KEYSELECT, F::ROW_USERKEY, F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_BYTEORDER,
                          F::ROW_DATACONVERT};
        QTest::newRow("Plus SL3, by MAD")
            << 3 << 1 << 0 << 0
            << QList<int>{F::ROW_READMODE, F::ROW_SECTORSELECT, F::ROW_AID, F::ROW_MADKEY, F::ROW_COMMMODE,
                          F::ROW_KEYSELECT, F::ROW_USERKEY, F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_BYTEORDER,
                          F::ROW_DATACONVERT};
    }
    void mifareRows()
    {
        QFETCH(int, mode);
        QFETCH(int, sectorSelect);
        QFETCH(int, auth);
        QFETCH(int, connectedType);
        QFETCH(QList<int>, rows);
        if (connectedType) {
            Connected = true;
            ReaderType = ReaderModel = uint8_t(connectedType);
        }
        TFrameMifare frame;
        frame.CheckEnabled->setChecked(true);
        frame.EditReadMode->setCurrentIndex(mode);
        frame.EditSectorSelect->setCurrentIndex(sectorSelect);
        frame.EditULCAuth->setCurrentIndex(auth);
        QVERIFY(!frame.PanelMifare->isHidden());
        QCOMPARE(ShownRows(frame.RowLabels, frame.RowsMifare.Grid()), rows);
        // Hidden rows take no room: the shown ones follow each other.
        QCOMPARE(RowSlots(frame.PanelMifare, rows, TFrameMifare::RowHeight), Count(int(rows.size())));
        for (int row = TFrameMifare::ROW_SECTORSELECT; row <= TFrameMifare::ROW_OFFSET; ++row)
            QCOMPARE(frame.RowsMifare.IsRowShown(row), rows.contains(row));
        frame.CheckEnabled->setChecked(false);
        QVERIFY(frame.PanelMifare->isHidden());
    }

    // The key edits are red while their length is neither empty nor what the read mode needs.
    void mifareRedKeys_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("red");
        QTest::newRow("Classic, empty") << 1 << "" << false;
        QTest::newRow("Classic, 6 bytes") << 1 << "A0A1A2A3A4A5" << false;
        QTest::newRow("Classic, 5 bytes") << 1 << "A0A1A2A3A4" << true;
        QTest::newRow("Classic, half a byte") << 1 << "A0A1A2A3A4A" << true;
        QTest::newRow("Plus, 16 bytes") << 3 << Key16 << false;
        QTest::newRow("Plus, 6 bytes") << 3 << "A0A1A2A3A4A5" << true;
        QTest::newRow("Ultralight, 16 bytes") << 2 << Key16 << false;
        QTest::newRow("Ultralight, 15 bytes") << 2 << Key16.left(30) << true;
    }
    void mifareRedKeys()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, red);
        TFrameMifare frame;
        frame.EditReadMode->setCurrentIndex(mode);
        frame.EditUserKey->setText(key);
        frame.EditMADKey->setText(key);
        QCOMPARE(Red(frame.EditUserKey), red);
        QCOMPARE(Red(frame.EditMADKey), red);
        QCOMPARE(frame.EditUserKey->echoMode(), QLineEdit::PasswordEchoOnEdit);
    }

    // A 16-byte key from a file on a Classic page is shown whole and red, not cut to the six
    // bytes a person may type; it is taken and sent as it stands.
    void mifareLongKeyKeptWhole()
    {
        TFrameMifare frame;
        Load(frame, {"EnableFlagsHF=1", "ReadMode=1", "UserKeyLen=16", "UserKey=" + Key16});
        QCOMPARE(frame.EditUserKey->text(), Key16);
        QVERIFY(Red(frame.EditUserKey));
        frame.Controls2Config();
        QCOMPARE(Writes(frame).first(), "0421010000000000" + Key16);
        // What a person types stops at twelve digits once the text is that short.
        frame.EditUserKey->clear();
        QCOMPARE(frame.EditUserKey->maxLength(), 12);
        QTest::keyClicks(frame.EditUserKey, "A0A1A2A3A4A5A6A7");
        QCOMPARE(frame.EditUserKey->text(), QString("A0A1A2A3A4A5"));
        QVERIFY(!Red(frame.EditUserKey));
        QVERIFY(frame.InvalidFields().isEmpty());
    }

    // Sector 33 block 5 through the edits is block 0x95, and back; the block edit's range
    // follows the sector.
    void mifareSectorAndBlock()
    {
        TFrameMifare frame;
        Load(frame, {"ReadMode=1", "BlkAddr=149"});
        QCOMPARE(frame.EditSectorNo->value(), 33);
        QCOMPARE(frame.EditBlockNo->value(), 5);
        QCOMPARE(frame.EditBlockNo->maximum(), 15);
        frame.EditSectorNo->setValue(31);
        QCOMPARE(frame.EditBlockNo->maximum(), 3);
        QCOMPARE(frame.EditBlockNo->value(), 3);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().BlkAddr), 127);
    }

    // A read leaves the key edits empty; the reply to a send that carried keys does not.
    void mifareKeysAfterReadAndSend()
    {
        TFrameMifare frame;
        Load(frame, {"ReadMode=1", "UserKeyLen=6", "UserKey=A0A1A2A3A4A5", "MADKeyLen=6", "MADKey=B0B1B2B3B4B5"});
        frame.Controls2Config();
        const QString sent = Writes(frame).first();
        const QByteArray settings = QByteArray::fromHex(sent.mid(4, 12).toLatin1());
        frame.OnReceive(0x421, sent.mid(4, 12), reinterpret_cast<const uint8_t *>(settings.constData()), 6);
        frame.Config2Controls();
        QCOMPARE(frame.EditUserKey->text(), QString("A0A1A2A3A4A5"));
        QCOMPARE(frame.EditMADKey->text(), QString("B0B1B2B3B4B5"));
        QStringList reads;
        frame.PrepareReceive(reads);
        frame.OnReceive(0x421, sent.mid(4, 12), reinterpret_cast<const uint8_t *>(settings.constData()), 6);
        frame.Config2Controls();
        QVERIFY(frame.EditUserKey->text().isEmpty());
        QVERIFY(frame.EditMADKey->text().isEmpty());
    }

    void desfireRows_data()
    {
        using F = TFrameDesfire;
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("keyItem");
        QTest::addColumn<QList<int>>("rows");
        const QList<int> file{F::ROW_READMODE, F::ROW_BYTEORDER, F::ROW_AID, F::ROW_FILENO, F::ROW_FILEMODE,
                              F::ROW_DATALEN, F::ROW_OFFSET, F::ROW_KEYMODE, F::ROW_DATACONVERT};
        QTest::newRow("CSN") << 0 << 0 << QList<int>{F::ROW_READMODE, F::ROW_BYTEORDER};
        QTest::newRow("CSN with AES") << 0 << 4 << QList<int>{F::ROW_READMODE, F::ROW_BYTEORDER};
        QTest::newRow("file, no authentication") << 1 << 0 << file;
        QList<int> withKey = file;
        withKey << F::ROW_KEYNO << F::ROW_READKEY;
        std::sort(withKey.begin(), withKey.end());
        QTest::newRow("file, AES") << 1 << 4 << withKey;
        QTest::newRow("file, unknown method") << 1 << -1 << withKey;
    }
    void desfireRows()
    {
        QFETCH(int, mode);
        QFETCH(int, keyItem);
        QFETCH(QList<int>, rows);
        TFrameDesfire frame;
        frame.CheckEnabled->setChecked(true);
        frame.EditReadMode->setCurrentIndex(mode);
        frame.EditKeyMode->setCurrentIndex(keyItem);
        QCOMPARE(ShownRows(frame.RowLabels, frame.RowsDesfire.Grid()), rows);
        QCOMPARE(RowSlots(frame.PanelDesfire, rows, TFrameDesfire::RowHeight), Count(int(rows.size())));
    }

    // "3Key 3DES" takes a 48-digit key; a 32-digit key is then red, and the other way round.
    void desfireRedKey_data()
    {
        QTest::addColumn<int>("keyItem");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("red");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("3Key 3DES, 24 bytes") << 3 << Key16 + Key16.left(16) << false << 48;
        QTest::newRow("3Key 3DES, 16 bytes") << 3 << Key16 << true << 48;
        QTest::newRow("AES, 16 bytes") << 4 << Key16 << false << 32;
        QTest::newRow("AES, empty") << 4 << "" << false << 32;
        QTest::newRow("native, 8 bytes") << 1 << Key16.left(16) << true << 32;
    }
    void desfireRedKey()
    {
        QFETCH(int, keyItem);
        QFETCH(QString, key);
        QFETCH(bool, red);
        QFETCH(int, maxLength);
        TFrameDesfire frame;
        frame.EditReadMode->setCurrentIndex(1);
        frame.EditKeyMode->setCurrentIndex(keyItem);
        frame.EditReadKey->setText(key);
        QCOMPARE(Red(frame.EditReadKey), red);
        QCOMPARE(frame.EditReadKey->maxLength(), std::max(maxLength, int(key.size())));
    }

    // Key method 7 from a reply shows no item and goes back as 255.
    void desfireUnknownKeyMode()
    {
        TFrameDesfire frame;
        const uint8_t reply[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0};
        frame.OnReceive(0x422, QString(), reply, 11);
        frame.Config2Controls();
        QCOMPARE(frame.EditKeyMode->currentIndex(), -1);
        QVERIFY(!frame.EditReadKey->isHidden());
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().KeyMode), 255);
    }

    // Which NFC panels show for a reader model and user mode; the enable box always shows.
    void nfcPanels_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("userMode");
        QTest::addColumn<bool>("orvan");
        QTest::addColumn<bool>("traxId");
        QTest::newRow("ZENTA, Simple") << 9 << 0 << false << false;
        QTest::newRow("ZENTA, Advanced") << 9 << 1 << false << false;
        QTest::newRow("ZENTA, maker") << 9 << 2 << true << false;
        QTest::newRow("no model, maker") << 0 << 2 << true << false;
        QTest::newRow("TRAXID, Simple") << 7 << 0 << false << false;
        QTest::newRow("TRAXID, Advanced") << 7 << 1 << false << true;
        QTest::newRow("TRAXID, maker") << 5 << 2 << false << true;
    }
    void nfcPanels()
    {
        QFETCH(int, model);
        QFETCH(int, userMode);
        QFETCH(bool, orvan);
        QFETCH(bool, traxId);
        ReaderModel = uint8_t(model);
        UserMode = uint8_t(userMode);
        TFrameNFC frame;
        frame.SetState(0);
        QVERIFY(!frame.CheckEnabled->isHidden());
        QVERIFY(frame.CheckEnabled->isChecked()); // NFC is on by default
        QVERIFY(!frame.PanelNFC->isHidden());
        QCOMPARE(!frame.PanelOrvan->isHidden(), orvan);
        QCOMPARE(!frame.PanelTraxID->isHidden(), traxId);
        QVERIFY(frame.EditOffset->isHidden());
        QVERIFY(frame.LabelOffset->isHidden());
        frame.CheckEnabled->setChecked(false);
        QVERIFY(frame.PanelNFC->isHidden());
        QCOMPARE(!frame.PanelTraxID->isHidden(), traxId);
    }

    // The zone settings link asks the main window for the Bluetooth page.
    void nfcLinkSelectsBluetooth()
    {
        QList<int> asked;
        TConfigFrame::SetSelectCategoryHandler([&](int category) { asked << category; });
        ReaderModel = 5;
        UserMode = 1;
        TFrameNFC frame;
        frame.SetState(0);
        QCOMPARE(frame.LabelZoneSettings->text().contains("NFC uses Zone ID and Masterkey settings. Click here to setup . . ."),
                 true);
        emit frame.LabelZoneSettings->linkActivated(QStringLiteral("zone"));
        TConfigFrame::SetSelectCategoryHandler({});
        QCOMPARE(asked, QList<int>{1});
    }

    void nfcAIDEdits()
    {
        TFrameNFC frame;
        QCOMPARE(frame.EditAID->text(), QString("A0000007151001"));
        QCOMPARE(frame.EditTraxID_AID->text(), QString("A0000005" + QString(22, '0') + "01"));
        frame.EditAID->setText("F00102");
        frame.Controls2Config();
        QCOMPARE(Writes(frame).first(), "04230103F00102" + QString(18, '0') + "010000");
        frame.EditAID->setText("F001020");
        QVERIFY(Red(frame.EditAID));
        frame.Controls2Config();
        QCOMPARE(frame.InvalidFields().size(), 1);
    }

    // The TCI is red unless it has six digits, and then keeps the command back; for a ZENTA
    // reader the send stops and names it.
    void walletTCI_data()
    {
        QTest::addColumn<QString>("tci");
        QTest::addColumn<bool>("red");
        QTest::newRow("six digits") << "12AB56" << false;
        QTest::newRow("four digits") << "12AB" << true;
        QTest::newRow("five digits") << "12AB5" << true;
        QTest::newRow("empty") << "" << true;
    }
    void walletTCI()
    {
        QFETCH(QString, tci);
        QFETCH(bool, red);
        ReaderType = 9;
        TFrameApple frame;
        frame.EditTCI->setText(tci);
        QCOMPARE(Red(frame.EditTCI), red);
        frame.Controls2Config();
        const QStringList w = Writes(frame);
        QCOMPARE(w.size(), red ? 0 : 1);
        if (!red)
            QCOMPARE(w.first().mid(6, 6), tci);
        const QList<TInvalidField> invalid = frame.InvalidFields();
        QCOMPARE(invalid.size(), red ? 1 : 0);
        if (red) {
            QCOMPARE(invalid.first().Page, QString("DIGITAL WALLET"));
            QCOMPARE(invalid.first().Key, QString("TCI"));
        }
        // A VOSK reader gets no wallet command, so only half a byte (which no document may
        // hold either) stops its send.
        ReaderType = 3;
        QCOMPARE(frame.InvalidFields().size(), tci.size() % 2);
    }

    // A key edit is normal with a whole key or while both are empty, red otherwise.
    void walletRedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("keyRND");
        QTest::addColumn<bool>("keyRed");
        QTest::addColumn<bool>("rndRed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("both empty") << "" << "" << false << false << false;
        QTest::newRow("both whole") << Key16 << Key16 << false << false << true;
        QTest::newRow("diversification key alone") << Key16 << "" << false << true << false;
        QTest::newRow("random data key alone") << "" << Key16 << true << false << false;
        QTest::newRow("one short") << Key16.left(30) << Key16 << true << false << false;
    }
    void walletRedKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, keyRND);
        QFETCH(bool, keyRed);
        QFETCH(bool, rndRed);
        QFETCH(bool, sent);
        ReaderType = 10;
        TFrameApple frame;
        frame.EditKey->setText(key);
        frame.EditKeyRND->setText(keyRND);
        QCOMPARE(Red(frame.EditKey), keyRed);
        QCOMPARE(Red(frame.EditKeyRND), rndRed);
        QCOMPARE(frame.EditKey->echoMode(), QLineEdit::PasswordEchoOnEdit);
        frame.Controls2Config();
        QCOMPARE(Writes(frame).first().size(), 4 + 32 + (sent ? 64 : 0));
        QVERIFY(frame.InvalidFields().isEmpty()); // marked, but the rest still goes out
    }

    // Off and on again leaves express mode selected; the panel follows the credential box.
    void walletSwitch()
    {
        TFrameApple frame;
        frame.CheckAppleOrvan->setChecked(true);
        QVERIFY(!frame.PanelAppleOrvan->isHidden());
        frame.CheckExpress->setChecked(false);
        QCOMPARE(frame.GetReportUse(), QString("APPLE:1;XP:0"));
        frame.SetState(128);
        QVERIFY(frame.PanelAppleOrvan->isHidden());
        frame.SetState(129);
        QVERIFY(frame.CheckExpress->isChecked());
        QCOMPARE(frame.GetReportUse(), QString("APPLE:1;XP:1"));
        QCOMPARE(frame.GetState(), 1);
    }

    // The warnings follow the capability bits each page depends on.
    void warnings()
    {
        TFrameMifare mifare;
        TFrameDesfire desfire;
        TFrameNFC nfc;
        TFrameApple apple;
        for (uint8_t caps : {uint8_t(0xFF), uint8_t(0x20), uint8_t(0x02), uint8_t(0x00)}) {
            ReaderCapabilities = caps;
            for (IMyFrame *f : {static_cast<IMyFrame *>(&mifare), static_cast<IMyFrame *>(&desfire),
                                static_cast<IMyFrame *>(&nfc), static_cast<IMyFrame *>(&apple)})
                f->SetState(0);
            QCOMPARE(!mifare.LabelWarning->isHidden(), !(caps & 0x02));
            QCOMPARE(!desfire.LabelWarning->isHidden(), !(caps & 0x02));
            QCOMPARE(!nfc.LabelWarning->isHidden(), !(caps & 0x02));
            QCOMPARE(!apple.LabelWarning->isHidden(), !(caps & 0x20));
        }
    }
};

ZTEST_REGISTER(TestFrameIdPages)
#include "tst_frameidpages.moc"
