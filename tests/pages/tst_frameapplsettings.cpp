// The application settings page as a person sees it: every option bit through its control,
// the rounded hold time, the panels of the user modes and reader models, the heater threshold
// that only AUTO offers, the password edit, the two editors from their links, and the frame
// built late over a model that has read the reader.
#include "TestRegistry.h"

#include "../dialogs/ModalHelper.h"
#include "pages/UCustCodes.h"
#include "pages/UHeadlessPage.h"
#include "pages/UIDSources.h"
#include "pages/UPageRegistry.h"
#include "pages/ui/UConfigAppl.h"
#include "pages/ui/UEditIDSources.h"
#include "pages/ui/ULazyPage.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

void Reply(IMyFrame &page, int cmd, const QByteArray &bytes)
{
    page.OnReceive(cmd, QString::fromLatin1(bytes.toHex().toUpper()), reinterpret_cast<const uint8_t *>(bytes.constData()),
                   int(bytes.size()));
}

QStringList Writes(IMyFrame &page)
{
    QStringList l;
    page.PrepareTransmit(l);
    return l;
}

} // namespace

class TestFrameApplSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetGlobals();
        TApplSettingsConfig().InitConfig(true); // the program's list and table at their defaults
        TFrameApplSettings::SetCustCodeEditor({});
    }

    // Every option byte comes back from the controls as it went in: the bits the page does
    // not offer ride on invisible boxes.
    void everyOptionByteSurvives()
    {
        TFrameApplSettings frame;
        for (int flags = 0; flags <= 0xFF; ++flags) {
            Reply(frame, 0x221, QByteArray(1, char(flags)));
            frame.Config2Controls();
            frame.Controls2Config();
            QCOMPARE(int(frame.Config().VarFlags), flags);
        }
    }

    // What each control does to the option byte, from 255.
    void optionControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("flags");
        QTest::newRow("repeat") << "CheckRepeat" << 0xFE;
        QTest::newRow("only correct customer code") << "CheckCustcodesValid" << 0xFD;
        QTest::newRow("no customer code not allowed") << "CheckAllowNoCustcode" << 0xFB;
        QTest::newRow("suppress 13 MHz") << "CheckSuppress13MHz" << 0xEF;
    }
    void optionControls()
    {
        QFETCH(QString, control);
        TFrameApplSettings frame;
        QCOMPARE(frame.CheckCustcodesAny->isChecked(), true);
        QCOMPARE(frame.CheckAllowNoCustcode->isChecked(), true);
        QVERIFY(!frame.CheckRepeat->isChecked());
        QAbstractButton *button = frame.findChild<QAbstractButton *>(control);
        QVERIFY(button);
        if (control == QLatin1String("CheckAllowNoCustcode"))
            button->setChecked(false);
        else
            button->setChecked(true);
        frame.Controls2Config();
        QTEST(int(frame.Config().VarFlags), "flags");
    }

    // The hold time edit in seconds with one decimal; each tenth comes back whole.
    void holdTimeEdit_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("payload");
        QTest::newRow("0.1") << 0.1 << "022001";
        QTest::newRow("0.3") << 0.3 << "022003";
        QTest::newRow("2.9") << 2.9 << "02201D";
        QTest::newRow("25.5") << 25.5 << "0220FF";
    }
    void holdTimeEdit()
    {
        QFETCH(double, seconds);
        QFETCH(QString, payload);
        TFrameApplSettings frame;
        QCOMPARE(frame.EditHoldTime->text(), QStringLiteral("1.0 sec"));
        frame.EditHoldTime->setValue(seconds);
        frame.Controls2Config();
        QCOMPARE(Writes(frame).filter(QRegularExpression("^0220")), QStringList{payload});
    }

    // Advanced settings from Advanced mode on; the maker's panel in the maker's mode for a
    // model outside OSDP only; the hint in Simple mode.
    void panels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("orvan");
        QTest::addColumn<bool>("hint");
        QTest::newRow("Simple") << 0 << 9 << false << false << true;
        QTest::newRow("Advanced") << 1 << 9 << true << false << false;
        QTest::newRow("Orvan, ZENTA") << 2 << 9 << true << true << false;
        QTest::newRow("Orvan, no model") << 2 << 0 << true << true << false;
        QTest::newRow("Orvan, ZENTA (OSDP)") << 2 << 10 << true << false << false;
        QTest::newRow("Orvan, VOSK DX (OSDP)") << 2 << 2 << true << false << false;
    }
    void panels()
    {
        QFETCH(int, mode);
        QFETCH(int, model);
        TFrameApplSettings frame;
        frame.resize(800, 900);
        frame.show();
        UserMode = uint8_t(mode);
        ReaderModel = uint8_t(model);
        frame.SetState(0);
        QVERIFY(frame.PanelSimple->isVisible());
        QTEST(frame.PanelAdvanced->isVisible(), "advanced");
        QTEST(frame.PanelIDSource->isVisible(), "advanced");
        QTEST(frame.PanelOrvan->isVisible(), "orvan");
        QTEST(frame.AdvancedHint()->isVisible(), "hint");
        for (QCheckBox *hidden : {frame.CheckAlwaysOn13MHz, frame.CheckVarFlags20, frame.CheckVarFlags40, frame.CheckVarFlags80})
            QVERIFY(!hidden->isVisible());
        // The page never switches: its state is -1 and 128/129 change nothing.
        QCOMPARE(frame.GetState(), -1);
        frame.SetState(128);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().VarFlags), 0xFF);
    }

    // The threshold is offered only while the heater is on AUTO; the reader gets its byte.
    void thresholdOnlyForAuto()
    {
        UserMode = 1;
        ReaderType = 9;
        TFrameApplSettings frame;
        for (int mode = 0; mode < 3; ++mode) {
            frame.EditHeaterMode->setCurrentIndex(mode);
            QCOMPARE(frame.EditHeaterThreshold->isEnabled(), mode == 2);
            QCOMPARE(frame.LabelHeaterThreshold->isEnabled(), mode == 2);
        }
        frame.EditHeaterThreshold->setValue(-10);
        frame.Controls2Config();
        QCOMPARE(Writes(frame).filter(QRegularExpression("^0229")), QStringList{"022902F6"});
        QCOMPARE(frame.EditHeaterThreshold->minimum(), -128);
        QCOMPARE(frame.EditHeaterThreshold->maximum(), 127);
        QCOMPARE(frame.EditHeaterThreshold->suffix(), QStringLiteral(" °C"));
        QCOMPARE(frame.EditAntModLoops->minimum(), 1);
        QCOMPARE(frame.EditHoldTime->minimum(), 0.1);
        QCOMPARE(frame.EditHoldTime->maximum(), 25.5);
    }

    // Typing takes digits only, 20 at most; a password from elsewhere is shown whole, and red
    // (keeping the send back) when it cannot be sent.
    void passwordEdit()
    {
        TFrameApplSettings frame;
        QCOMPARE(frame.EditUnlocKPassword->echoMode(), QLineEdit::Password);
        frame.EditUnlocKPassword->setFocus();
        QTest::keyClicks(frame.EditUnlocKPassword, QStringLiteral("12ab34"));
        QCOMPARE(frame.EditUnlocKPassword->text(), QStringLiteral("1234"));
        QTest::keyClicks(frame.EditUnlocKPassword, QStringLiteral("5678901234567890999"));
        QCOMPARE(frame.EditUnlocKPassword->text(), QStringLiteral("12345678901234567890"));
        frame.Controls2Config();
        QCOMPARE(Writes(frame).first(), QStringLiteral("020012345678901234567890"));
        QVERIFY(frame.InvalidFields().isEmpty());

        // Learned from the unlock: shown whole; letters go, more than 20 characters do not.
        frame.OnReceive(0x8200, QStringLiteral("secret"), nullptr, 0);
        frame.Config2Controls();
        QCOMPARE(frame.EditUnlocKPassword->text(), QStringLiteral("secret"));
        QVERIFY(frame.EditUnlocKPassword->styleSheet().isEmpty());
        frame.Controls2Config();
        QVERIFY(frame.InvalidFields().isEmpty());
        frame.OnReceive(0x8200, QStringLiteral("123456789012345678901"), nullptr, 0);
        frame.Config2Controls();
        QCOMPARE(frame.EditUnlocKPassword->text(), QStringLiteral("123456789012345678901"));
        QVERIFY(!frame.EditUnlocKPassword->styleSheet().isEmpty());
        frame.Controls2Config();
        QCOMPARE(frame.InvalidFields().size(), 1);
        QCOMPARE(frame.InvalidFields().first().Key, QStringLiteral("UnlockPassword"));

        frame.EditUnlocKPassword->clear();
        frame.Controls2Config();
        QVERIFY(frame.EditUnlocKPassword->styleSheet().isEmpty());
        QVERIFY(frame.InvalidFields().isEmpty());
        QCOMPARE(Writes(frame).first(), QStringLiteral("0200"));
    }

    // The customer-code link: after OK with a changed list the page refreshes (the window
    // counts the configuration as modified) and what the user typed meanwhile stays; without
    // a change, or with Cancel, nothing happens.
    void custCodeLink_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("taken");
        QTest::newRow("OK, changed") << true << true << true;
        QTest::newRow("OK, unchanged") << true << false << false;
        QTest::newRow("Cancel") << false << true << false;
    }
    void custCodeLink()
    {
        QFETCH(bool, ok);
        QFETCH(bool, change);
        UserMode = 1;
        TFrameApplSettings frame;
        int notified = 0;
        frame.SetOnUpdateUI([&](IMyFrame *) { ++notified; });
        frame.EditHoldTime->setValue(2.5);
        notified = 0;
        QWidget *parentSeen = nullptr;
        TFrameApplSettings::SetCustCodeEditor([&](QWidget *parent) {
            parentSeen = parent;
            if (ok && change) {
                CustCodeListAdd(CustCodeList, CUSTCODE_GF, 99);
                CustCodeList.is_modified = true;
            }
            return ok;
        });
        QTEST(frame.EditCustCodes(), "taken");
        QCOMPARE(parentSeen, static_cast<QWidget *>(&frame));
        QFETCH(bool, taken);
        QCOMPARE(notified, taken ? 1 : 0);
        QCOMPARE(frame.EditHoldTime->value(), 2.5);
        QCOMPARE(frame.LabelCustcodes->text(), taken ? QStringLiteral("CF010, GF010, GF099") : QStringLiteral("CF010, GF010"));
        TFrameApplSettings::SetCustCodeEditor({});
        QVERIFY(!frame.EditCustCodes());
    }

    // The ID-source link opens the editor; OK stores the table and refreshes the page.
    void idSourceLink_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void idSourceLink()
    {
        QFETCH(bool, ok);
        UserMode = 1;
        TFrameApplSettings frame;
        int notified = 0;
        frame.SetOnUpdateUI([&](IMyFrame *) { ++notified; });
        modal::whenShown([ok](QWidget *w) {
            auto *editor = qobject_cast<TFormEditIDSources *>(w);
            QVERIFY(editor);
            QVERIFY(editor->SetValue(0, QStringLiteral("3F")));
            (ok ? editor->btnOK : editor->btnCancel)->click();
        });
        QCOMPARE(frame.EditIDSources(), ok);
        QCOMPARE(notified, ok ? 1 : 0);
        QCOMPARE(int(IDSourceTable[0]), ok ? 0x3F : 0);
        QCOMPARE(Writes(frame).last().mid(4, 2), ok ? QStringLiteral("3F") : QStringLiteral("00"));
    }

    // The frame built the first time the page is shown takes over the model that has read the
    // reader: the customer codes and ID sources read stay, and the page shows them.
    void frameBuiltLateKeepsWhatWasRead()
    {
        UserMode = 1;
        TLazyPage page(SettingsPageInfo());
        page.InitConfig(true);
        Reply(page, 0x10C, QByteArray::fromHex("15A015A5000B"));
        Reply(page, 0x230, QByteArray::fromHex("0F0E0D0C"));
        Reply(page, 0x220, QByteArray::fromHex("07"));
        std::unique_ptr<TConfigFrame> frame(page.Build());
        auto *settings = qobject_cast<TFrameApplSettings *>(frame.get());
        QVERIFY(settings);
        QCOMPARE(settings->LabelCustcodes->text(), QStringLiteral("CF010, DF0105, GF011"));
        QCOMPARE(settings->EditHoldTime->value(), 0.7);
        page.Controls2Config();
        const QStringList writes = Writes(page);
        QVERIFY(writes.contains(QStringLiteral("020C030415A00615A508000B")));
        QVERIFY(writes.contains(QStringLiteral("02300F0E0D0C0405060708090A0B0C0D0E0F")));
    }
};

ZTEST_REGISTER(TestFrameApplSettings)
#include "tst_frameapplsettings.moc"
