// The FIRMWARE UPDATE page: what the list offers for a reader, which controls show, an update
// with a carried image against the simulated reader, and the settings key.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "LinkTestKit.h"
#include "firmware/ui/UDFU.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "sim/UReaderSim.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Parallel tables indexed by catalogue entry 0..5, even entries Standard and odd entries OSDP; all
// three must keep the same order.
const char *const kNames[] = {"FIRMWARE_QFWFILE_ZENTA", "FIRMWARE_QFWFILE_ZENTA_OSDP", "FIRMWARE_QFWFILE_DX",
                              "FIRMWARE_QFWFILE_DX_OSDP", "FIRMWARE_QFWFILE_SMART", "FIRMWARE_QFWFILE_SMART_OSDP"};
const char *const kLabels[] = {"ZENTA Standard firmware", "ZENTA OSDP firmware", "VOSK DX(QR) Standard firmware",
                               "VOSK DX(QR) OSDP firmware", "VOSK Smart Standard firmware", "VOSK Smart OSDP firmware"};
// These are listed as "v1.54" and "v1.56" and returned by RecommendedFirmware, as smartOsdpReader
// checks.
const char *const kVersions[] = {"0x0174", "0x0176", "0x0174", "0x0176", "0x0154", "0x0156"};

// A catalogue folder with generated images; entry e has 5 + e records, so each is told apart.
TFirmwareCatalog MakeCatalog(const QTemporaryDir &dir)
{
    QByteArray manifest;
    for (int e = 0; e < 6; ++e) {
        // One manifest line per entry, for example "0 FIRMWARE_QFWFILE_ZENTA 0x0174 ZENTA Standard
        // firmware".
        manifest += QByteArray::number(e) + ' ' + kNames[e] + ' ' + kVersions[e] + ' ' + kLabels[e] + '\n';
        // The Smart entries 4 and 5 are given "000003" and all others "000002"; entry 5 therefore
        // has 10 records, which smartOsdpReader counts.
        const TTestImage img = TTestImage::Make(5 + e, 16, e >= 4 ? "000003" : "000002", 0, quint32(e + 1));
        img.Save(dir.filePath(QLatin1String(kNames[e]) + ".qfw"));
    }
    QFile m(dir.filePath(QStringLiteral("manifest.txt")));
    m.open(QIODevice::WriteOnly);
    m.write(manifest);
    m.close();
    return TFirmwareCatalog::FromFolder(dir.path());
}

// Port a of the in-memory pair belongs to the link, and port b is wired to the simulator.
struct TPageRig {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    QTemporaryDir dir;
    TFirmwareCatalog catalog;
    TMemoryPortPair pair;
    TReaderSim sim;
    TCommLink link{pair.a()};
    TFormDFU *page = nullptr;

    // `carried`: whether the tool carries the six images (false: a build without any).
    // `stuck`: the reader is powered up in its bootloader with no application.
    explicit TPageRig(uint8_t type, bool carried = true, bool stuck = false)
        : sim(([&] {
              ResetGlobals();
              TReaderSimOptions o;
              o.Type = type;
              o.LinkProtocol = IsOsdpModel(type) ? TReaderSimOptions::PROTOCOL_OSDP : TReaderSimOptions::PROTOCOL_STANDARD;
              o.Boot.Pacing = false;
              o.Boot.Version = 0x157;
              o.Boot.Stuck = stuck;
              return o;
          })())
    {
        // Without carried images the folder holds no manifest or images when the catalogue is
        // read.
        catalog = carried ? MakeCatalog(dir) : TFirmwareCatalog::FromFolder(dir.path());
        pair.b()->open();
        // Bytes arriving on port b go to the simulator, and the simulator's replies are written
        // back through port b, which reaches the link on port a.
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
        link.SetProtocol(IsOsdpModel(type) ? PROT_OSDP : PROT_STANDARD);
        link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, a, buf, n); };
        // The page is owned by the rig and deleted in its destructor.
        page = new TFormDFU(&link, &catalog);
        page->ProgramDir = dir.path();
        page->resize(800, 500);
    }
    ~TPageRig() { delete page; }

    // The file list is refreshed even when opening fails; the bootloader recovery test relies on
    // that to show its recover button.
    bool connect()
    {
        const bool ok = link.OpenComm(false);
        page->UpdateFile(false);
        return ok;
    }
    QStringList shownItems() const
    {
        QStringList r;
        for (int i = 0; i < page->EditSelectFile->count(); ++i)
            r << page->EditSelectFile->itemText(i);
        return r;
    }
};

} // namespace

class TestFormDFU : public QObject {
    Q_OBJECT
private slots:
    // TPageRig also resets the globals, but only when a test builds a rig.
    void init() { ResetGlobals(); }

    void smartOsdpReader()
    {
        // Type 4 is set up as an OSDP model by the rig, and the page chooses the Smart OSDP entry
        // for it.
        TPageRig rig(4);
        QVERIFY(rig.connect());
        rig.page->show();
        // Only the Smart images and the browse item, the OSDP one chosen, shown without numbers.
        QCOMPARE(rig.shownItems(), (QStringList{"VOSK Smart Standard firmware v1.54", "VOSK Smart OSDP firmware v1.56",
                                                "Browse for other firmware file"}));
        QCOMPARE(rig.page->EditSelectFile->currentIndex(), 1);
        QVERIFY(!rig.page->EditBrowseFile->isVisible());
        QCOMPARE(rig.page->RecommendedFirmware(4), 0x156);
        QCOMPARE(rig.page->RecommendedFirmware(9), 0x174);
        // A type with no catalogue entry gives 0.
        QCOMPARE(rig.page->RecommendedFirmware(6), 0);

        // The update writes the carried Smart OSDP image, and the page follows it.
        QList<int> seen;
        // The page's own callback is kept and called first, so the recorded value is the bar after
        // the page has updated it; while records are moving, the download button stays disabled.
        const auto showProgress = rig.page->Engine().Progress;
        rig.page->Engine().Progress = [&](int p, int m) {
            showProgress(p, m);
            seen << rig.page->ProgressBar1->value();
            if (p > 0)
                QVERIFY(!rig.page->btnDownload->isEnabled());
        };
        QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuSuccess);
        // Entry 5 has 5 + 5 = 10 records.
        QCOMPARE(rig.sim.boot().Records(), 10);
        QString text;
        QVERIFY(rig.catalog.ImageText(5, text));
        TFirmwareImage image;
        QVERIFY(image.Parse(text, 4));
        // A matching digest shows the simulator received exactly the records of entry 5, not
        // merely the right number.
        QCOMPARE(rig.sim.boot().Digest(), TReaderBoot::DigestOf(image.Records));
        QCOMPARE(seen.last(), 10);
        QCOMPARE(rig.page->ProgressBar1->maximum(), 10);
        QCOMPARE(rig.page->LabelProgress->text(), QStringLiteral("Record 10 of 10"));
        QVERIFY(rig.page->btnDownload->isEnabled());
        QCOMPARE(FirmwareVersion, 0x157);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Download successfully completed"});
    }

    // "Recover a reader in its bootloader": the reader cannot identify itself, the page asks
    // which it is and writes the image the tool carries for it; answering nothing sends nothing.
    void recoverReaderInBootloader_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("records");
        QTest::newRow("ZENTA named") << true << int(TDfuEngine::dfuSuccess) << 5;
        QTest::newRow("question cancelled") << false << int(TDfuEngine::dfuCancelled) << 0;
    }
    void recoverReaderInBootloader()
    {
        QFETCH(bool, answer);
        QFETCH(int, outcome);
        QFETCH(int, records);
        // The reader is stuck in its bootloader, so connect() fails and ReaderType stays 0.
        TPageRig rig(9, true, true);
        QVERIFY(!rig.connect());
        QCOMPARE(ReaderType, 0);
        rig.page->show();
        QVERIFY(rig.page->btnRecover->isVisible());
        QCOMPARE(rig.page->btnRecover->text(), QStringLiteral("Recover a reader in its bootloader"));
        // With answer true the first choice is taken, which the 5 records and the entry-0 digest
        // below tie to the ZENTA Standard image; false cancels the question.
        rig.prompts.answerSelect(0, answer);
        QCOMPARE(int(rig.page->btnRecoverClick()), outcome);
        QCOMPARE(rig.prompts.shown.first().kind, QStringLiteral("select"));
        QCOMPARE(rig.prompts.shown.first().text, QStringLiteral("Which reader waits in its bootloader?"));
        QCOMPARE(rig.sim.boot().Records(), records);
        if (!answer) {
            // No request at all reached the bootloader.
            QCOMPARE(rig.sim.boot().Requests(), 0);
            return;
        }
        QString text;
        QVERIFY(rig.catalog.ImageText(0, text));
        TFirmwareImage image;
        QVERIFY(image.Parse(text, 9));
        QCOMPARE(rig.sim.boot().Digest(), TReaderBoot::DigestOf(image.Records));
        QVERIFY(Connected);
        QCOMPARE(ReaderType, 9);
        QCOMPARE(FirmwareVersion, 0x157);
        QVERIFY(rig.page->btnRecover->isEnabled());
    }

    void noReaderType()
    {
        // Not identified: every image listed, none chosen; an image chosen by hand is refused
        // for want of family bytes.
        TPageRig rig(9);
        // Six images plus the browse item.
        QCOMPARE(rig.shownItems().size(), 7);
        QCOMPARE(rig.page->EditSelectFile->currentIndex(), -1);
        // Opens the port without identifying, so ReaderType stays 0 and the page's error message
        // carries an empty reader name between two spaces.
        QVERIFY(rig.link.OpenPort());
        rig.page->EditSelectFile->setCurrentIndex(0);
        QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Invalid  firmware file"});
    }

    void noFileChosen_data()
    {
        QTest::addColumn<bool>("carried");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("item");
        // No image built in: the browse item alone, chosen, so the file field shows.
        QTest::newRow("no images, ZENTA") << false << 9 << 0;
        QTest::newRow("no images, TRAXID") << false << 5 << 0;
        // A reader of no known type: every image listed, none chosen.
        QTest::newRow("images, none chosen") << true << 5 << -1;
    }
    void noFileChosen()
    {
        // Update with nothing chosen asks for a file; nothing is sent, and the file is not
        // called invalid (there is none).
        QFETCH(bool, carried);
        QFETCH(int, type);
        QFETCH(int, item);
        TPageRig rig(uint8_t(type), carried);
        QVERIFY(rig.connect());
        rig.page->show();
        QCOMPARE(rig.page->EditSelectFile->currentIndex(), item);
        if (!carried) {
            QCOMPARE(rig.shownItems(), QStringList{"Browse for other firmware file"});
            QVERIFY(rig.page->EditBrowseFile->isVisible());
            QVERIFY(rig.page->btnBrowse->isVisible());
        }
        // The simulator's command count is taken before the update so that the comparison below
        // shows nothing was sent.
        const int sent = int(rig.sim.commands().size());
        QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Please choose a firmware file"});
        QCOMPARE(rig.sim.commands().size(), sent);
        QCOMPARE(rig.sim.boot().Records(), 0);
        // Only the no-images ZENTA row goes on to an update from a named file.
        if (!carried && type == 9) {
            // A file named in the field is updated from as before.
            const QString file = rig.dir.filePath(QStringLiteral("mine.qfw"));
            QVERIFY(TTestImage::Make(3, 16).Save(file));
            rig.page->EditBrowseFile->setText(file);
            // Cleared so that only the messages of the next update are compared.
            rig.prompts.clear();
            QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuSuccess);
            QCOMPARE(rig.sim.boot().Records(), 3);
        }
    }

    void browseFile()
    {
        TPageRig rig(9);
        QVERIFY(rig.connect());
        rig.page->show();
        // The browse item is always last.
        rig.page->EditSelectFile->setCurrentIndex(rig.page->EditSelectFile->count() - 1);
        QVERIFY(rig.page->EditBrowseFile->isVisible());
        const QString file = rig.dir.filePath(QStringLiteral("mine.qfw"));
        QVERIFY(TTestImage::Make(7, 32).Save(file));
        // The scripted file dialog answers with this path when Browse is clicked.
        rig.prompts.answerFile(file);
        rig.page->btnBrowse->click();
        QCOMPARE(rig.page->EditBrowseFile->text(), file);
        QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.sim.boot().Records(), 7);
        // A missing file is an invalid one.
        rig.page->EditBrowseFile->setText(rig.dir.filePath(QStringLiteral("gone.qfw")));
        rig.prompts.clear();
        QCOMPARE(rig.page->btnDownloadClick(), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Invalid ZENTA firmware file"});
    }

    void moduleLinks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("rn4020");
        QTest::addColumn<bool>("sm6300");
        QTest::newRow("ZENTA") << 9 << true << true;
        QTest::newRow("ZENTA OSDP") << 10 << false << false;
        QTest::newRow("VOSK Smart") << 3 << true << false;
    }
    void moduleLinks()
    {
        QFETCH(int, type);
        QFETCH(bool, rn4020);
        QFETCH(bool, sm6300);
        TPageRig rig{uint8_t(type)};
        // The RN4020 hook adds 1 and the SM6300 hook adds 10, so the total shows which one fired.
        int opened = 0;
        rig.page->OpenRN4020 = [&] { ++opened; };
        rig.page->OpenSM6300 = [&] { opened += 10; };
        rig.page->show();
        // Before connecting no reader has been identified, so the RN4020 link stays hidden.
        rig.page->DoUpdateUI();
        QVERIFY(!rig.page->LabelUpdateRN4020->isVisible());
        QVERIFY(rig.connect());
        QCOMPARE(rig.page->LabelUpdateRN4020->isVisible(), rn4020);
        QCOMPARE(rig.page->LabelUpdateSM6300->isVisible(), sm6300);
        // The signal reaches the handler even where the label is hidden, so every row expects 1.
        emit rig.page->LabelUpdateRN4020->linkActivated(QStringLiteral("#"));
        QCOMPARE(opened, 1);
    }

    void settings()
    {
        TPageRig rig(9);
        TMemIniFile F;
        F.WriteString(QStringLiteral("DFU"), QStringLiteral("filename"), rig.dir.filePath(QStringLiteral("ZENTA_v200.qfw")));
        QVERIFY(TTestImage::Make(1).Save(rig.dir.filePath(QStringLiteral("ZENTA_v200.qfw"))));
        // GetSettings puts the DFU/filename value into the browse field, and PutSettings writes
        // the field back under the same key.
        rig.page->GetSettings(F);
        QCOMPARE(rig.page->EditBrowseFile->text(), rig.dir.filePath(QStringLiteral("ZENTA_v200.qfw")));
        TMemIniFile G;
        rig.page->PutSettings(G);
        QCOMPARE(G.ReadString(QStringLiteral("DFU"), QStringLiteral("filename"), QString()), rig.page->EditBrowseFile->text());
    }
};

ZTEST_REGISTER(TestFormDFU)
#include "tst_formdfu.moc"
