// The console window: its log (time stamp, colours, NUL rule, the line cap), the command edit
// and the test buttons, and the port dialog it runs for the link.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UIdentity.h"
#include "link/ui/UComm.h"
#include "link/ui/USelCom.h"
#include "sim/UReaderSim.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// Runs `action` on the first modal dialog that comes up (the code under test sits in its
// exec()); rejects it if the action left it open, so a broken test fails instead of hanging.
void whenDialogShown(std::function<void(QDialog *)> action)
{
    // The timer looks every 10 ms and gives up after 500 looks, about five seconds, without
    // touching anything.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Shared so that every copy of the connected lambda counts down the same number.
    auto tries = std::make_shared<int>(500);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->isVisible()) {
            // The timer is stopped and released before the action runs, because the action may
            // spin the event loop, and the timer must not fire into it again.
            timer->deleteLater();
            timer->stop();
            action(d);
            // If the action left the dialog open, rejecting it ends the exec() the code under test
            // is waiting in.
            if (d->isVisible())
                d->reject();
        } else if (--*tries <= 0) {
            timer->deleteLater();
            timer->stop();
        }
    });
    timer->start();
}

// The simulated reader in process behind a console window.
struct TConsole {
    // Members are built in declaration order, not initializer order: pair comes before link and
    // link before form, so pair.a() and &link are valid when they are used here.
    explicit TConsole(TReaderSimOptions o = {}) : sim(o), link(pair.a()), form(&link)
    {
        // Side b is the reader's end. Bytes the link writes on side a reach sim.receive(), and
        // whatever the simulator transmits is written on side b back to the link. The context
        // objects tie each connection's life to sim and pair.b().
        pair.b()->open();
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
    }
    // The plain log, one entry per line, with empty lines dropped.
    QStringList lines() { return form.LogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The entries without their time stamps and direction marks.
    QStringList entries()
    {
        QStringList r;
        for (const QString &l : lines())
            r << l.section(QLatin1Char('\t'), 1).mid(2);
        return r;
    }
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TReaderSim sim;
    TCommLink link;
    TFormComm form;
};

QColor colourOfLine(TFormComm &form, int line)
{
    // Entries may be held back and written in batches, so the log is flushed before the block is
    // read. The colour is the foreground of the block's first fragment.
    form.FlushLog();
    const QTextBlock b = form.Viewer->document()->findBlockByNumber(line);
    return b.begin().fragment().charFormat().foreground().color();
}

} // namespace

class TestFormComm : public QObject {
    Q_OBJECT
private slots:
    // Globals such as Connected and FirmwareVersion are changed by the connect tests, so they are
    // reset before every test.
    void init() { ResetGlobals(); }

    void controls()
    {
        TCommLink link;
        TFormComm form(&link);
        QCOMPARE(form.windowTitle(), QStringLiteral("Communication log"));
        QCOMPARE(form.LabelCommand->text(), QStringLiteral("Command:"));
        QCOMPARE(form.btnSend->text(), QStringLiteral("Send"));
        QVERIFY(form.btnSend->isDefault());
        QCOMPARE(form.btnGetVersion->text(), QStringLiteral("Get firmware version"));
        QCOMPARE(form.btnBlinkLED->text(), QStringLiteral("Blink LED"));
        QCOMPARE(form.btnBlinkBUZ->text(), QStringLiteral("Beep"));
        QCOMPARE(form.btnRestart->text(), QStringLiteral("Restart"));
        form.show();
        // Restart stays hidden even when the window is shown. The buttons test still clicks it
        // directly.
        QVERIFY(!form.btnRestart->isVisible());
        QVERIFY(form.Viewer->isReadOnly());
        QCOMPARE(form.Viewer->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The log viewer is left out of the Tab order, so Tab moves between the edit and the
        // buttons.
        QVERIFY(!(form.Viewer->focusPolicy() & Qt::TabFocus));
        QVERIFY(form.Viewer->font().fixedPitch());
        QCOMPARE(form.Viewer->font().pointSize(), 12);
        QCOMPARE(form.EditCommand->font().pointSize(), 12);
        QCOMPARE(form.LogLineCount(), 0);
    }

    void appendString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "0102" << "0102";
        // A NUL inside the text becomes a blank; at the end it is trimmed with the other
        // surrounding blanks. CR and LF become blanks, so an entry always keeps to one log line.
        QTest::newRow("NUL becomes a blank") << QStringLiteral("AB") + QChar(0) + QStringLiteral("CD") << "AB CD";
        QTest::newRow("NUL at the end goes with the blanks") << QStringLiteral("0102") + QChar(0) + QChar(0) << "0102";
        QTest::newRow("surrounding blanks") << "   0103 3F  " << "0103 3F";
        QTest::newRow("a line break stays on the line") << "one\rtwo\nthree" << "one two three";
        QTest::newRow("empty") << "" << "";
    }
    void appendString()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TCommLink link;
        TFormComm form(&link);
        form.AppendString(QStringLiteral("first"), clLogOlive);
        form.AppendString(text, clLogGreen);
        QCOMPARE(form.LogLineCount(), 2);
        const QString line = form.Viewer->document()->findBlockByNumber(1).text();
        // The time stamp must be hh:mm:ss.zzz followed by a tab. The pattern allows any two-digit
        // hour, so the hour is checked below 24 separately.
        const auto m = QRegularExpression(QStringLiteral("^(\\d\\d):([0-5]\\d):([0-5]\\d)\\.(\\d\\d\\d)\\t(.*)$")).match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        QVERIFY(m.captured(1).toInt() < 24);
        // An entry written on the form in green carries the received mark before its text.
        QCOMPARE(m.captured(5), TFormComm::MarkReceived + shown);
    }

    void colours()
    {
        TCommLink link;
        TFormComm form(&link);
        // The link's log goes to the window in the colour of its kind.
        link.AppendString(QStringLiteral("0102"), clLogOlive);
        link.AppendString(QStringLiteral("0102ORVAN ZENTA v174"), clLogGreen);
        link.AppendString(QStringLiteral("0102AB"), clLogFuchsia);
        link.AppendString(QStringLiteral("06"), clLogPurple);
        link.AppendString(QStringLiteral("bootloader error"), clLogRed);
        QCOMPARE(form.LogLineCount(), 5);
        // Each log colour has a fixed RGB value: olive 808000, green 008000, fuchsia FF00FF,
        // purple 800080, red FF0000.
        QCOMPARE(colourOfLine(form, 0), QColor(0x80, 0x80, 0x00));
        QCOMPARE(colourOfLine(form, 1), QColor(0x00, 0x80, 0x00));
        QCOMPARE(colourOfLine(form, 2), QColor(0xFF, 0x00, 0xFF));
        QCOMPARE(colourOfLine(form, 3), QColor(0x80, 0x00, 0x80));
        QCOMPARE(colourOfLine(form, 4), QColor(0xFF, 0x00, 0x00));
    }

    // Failure replies stand out from the green of the others: status 5 or 6 in the reply code,
    // an OSDP NAK. Each line shows its direction.
    void failuresAndDirections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<uint>("shownColour");
        QTest::addColumn<QString>("mark");
        // The command being sent is 0102 throughout.
        const uint failure = TFormComm::clLogFailure;
        QTest::newRow("reply") << "0102ORVAN ZENTA v174" << uint(clLogGreen) << uint(clLogGreen) << TFormComm::MarkReceived;
        // With TxCmd at 0x102, a green reply whose code is the command with 5 or 6 as its first
        // digit (5102, 6102AB) takes the failure colour. 81FF has status 8 and code 1FF, and
        // 5A3C77 has code A3C, so both stay green.
        QTest::newRow("status 5") << "5102" << uint(clLogGreen) << failure << TFormComm::MarkReceived;
        QTest::newRow("status 6 with data") << "6102AB" << uint(clLogGreen) << failure << TFormComm::MarkReceived;
        // A NAK reply is a failure whatever its code.
        QTest::newRow("NAK") << "# NAK(03)" << uint(clLogGreen) << failure << TFormComm::MarkReceived;
        QTest::newRow("status 8 notice") << "81FF" << uint(clLogGreen) << uint(clLogGreen) << TFormComm::MarkReceived;
        QTest::newRow("no reply code") << "DONE" << uint(clLogGreen) << uint(clLogGreen) << TFormComm::MarkReceived;
        QTest::newRow("card number, not the command's") << "5A3C77" << uint(clLogGreen) << uint(clLogGreen)
                                                         << TFormComm::MarkReceived;
        // Only received green lines are judged: olive text is marked as sent even when it reads
        // like a failure. Fuchsia is sent, purple is received and red is a note.
        QTest::newRow("command sent") << "5102" << uint(clLogOlive) << uint(clLogOlive) << TFormComm::MarkSent;
        QTest::newRow("boot bytes sent") << "0102AB" << uint(clLogFuchsia) << uint(clLogFuchsia) << TFormComm::MarkSent;
        QTest::newRow("boot bytes received") << "06" << uint(clLogPurple) << uint(clLogPurple) << TFormComm::MarkReceived;
        QTest::newRow("bootloader error") << "timeout" << uint(clLogRed) << uint(clLogRed) << TFormComm::MarkNote;
    }
    void failuresAndDirections()
    {
        QFETCH(QString, text);
        QFETCH(uint, colour);
        QFETCH(uint, shownColour);
        QFETCH(QString, mark);
        TCommLink link;
        TFormComm form(&link);
        // No command is sent here, so TxCmd is set directly; the failure check compares reply
        // codes against it.
        link.TxCmd = 0x102;
        link.AppendString(text, colour);
        QCOMPARE(colourOfLine(form, 0), QColor::fromRgb(shownColour));
        QCOMPARE(form.LogText().section(QLatin1Char('\t'), 1), mark + text);
        // The marks are told apart at a glance and the failure colour from every other one.
        QVERIFY(TFormComm::MarkSent != TFormComm::MarkReceived);
        for (TLogColor c : {clLogOlive, clLogGreen, clLogFuchsia, clLogPurple, clLogRed})
            QVERIFY(TFormComm::clLogFailure != c);
    }

    // A burst of entries in one turn of the event loop is one edit of the log, in order.
    void burstIsOneEdit()
    {
        TCommLink link;
        TFormComm form(&link);
        form.resize(800, 400);
        form.show();
        int edits = 0;
        // Counts document edits; the whole burst must make exactly one.
        QObject::connect(form.Viewer->document(), &QTextDocument::contentsChange, [&] { ++edits; });
        // 3000 entries are queued without returning to the event loop. Every third one, where i %
        // 3 is 0, is olive.
        for (int i = 0; i < 3000; ++i)
            form.AppendString(QStringLiteral("%1").arg(i), i % 3 ? clLogGreen : clLogOlive);
        // One pass of the event loop writes the whole burst as a single edit.
        QApplication::processEvents();
        QCOMPARE(edits, 1);
        QApplication::processEvents();  // the scroll to the end follows the edit
        QCOMPARE(form.LogLineCount(), 3000);
        const QTextDocument *doc = form.Viewer->document();
        for (int i : {0, 1, 2, 1500, 2999}) {
            QCOMPARE(doc->findBlockByNumber(i).text().section(QLatin1Char('\t'), 1).mid(2), QString::number(i));
            QCOMPARE(colourOfLine(form, i), QColor::fromRgb(i % 3 ? clLogGreen : clLogOlive));
        }
        // After the second event pass the view sits at the bottom.
        QCOMPARE(form.Viewer->verticalScrollBar()->value(), form.Viewer->verticalScrollBar()->maximum());
        // More than the log holds in one burst: the newest MaxLogLines stay.
        for (int i = 0; i < TFormComm::MaxLogLines + 10; ++i)
            form.AppendString(QStringLiteral("b%1").arg(i), clLogGreen);
        // MaxLogLines + 10 entries in one burst drop the first ten, so the log runs from b10 to
        // b(MaxLogLines + 9).
        QCOMPARE(form.LogLineCount(), TFormComm::MaxLogLines);
        QVERIFY(doc->firstBlock().text().endsWith(QLatin1String("b10")));
        QVERIFY(doc->lastBlock().text().endsWith(QStringLiteral("b%1").arg(TFormComm::MaxLogLines + 9)));
    }

    void capDropsTheOldestLine()
    {
        TCommLink link;
        TFormComm form(&link);
        form.resize(800, 400);
        form.show();
        // Fills the log exactly to the cap, which the next check fixes at 65536 lines.
        for (int i = 1; i <= TFormComm::MaxLogLines; ++i)
            form.AppendString(QString::number(i), clLogGreen);
        QCOMPARE(form.LogLineCount(), 65536);
        QVERIFY(form.Viewer->document()->firstBlock().text().endsWith(QLatin1Char('\t') + TFormComm::MarkReceived + QStringLiteral("1")));
        // The 65537th entry removes the oldest line.
        form.AppendString(QStringLiteral("65537"), clLogGreen);
        // The count stays at the cap, the first line is now entry 2, and the newest entry is last.
        QCOMPARE(form.LogLineCount(), 65536);
        QVERIFY(form.Viewer->document()->firstBlock().text().endsWith(QLatin1Char('\t') + TFormComm::MarkReceived + QStringLiteral("2")));
        QVERIFY(form.Viewer->document()->lastBlock().text().endsWith(QLatin1Char('\t') + TFormComm::MarkReceived + QStringLiteral("65537")));
        // And the view follows the newest entry.
        QApplication::processEvents();
        // The scroll to the end happens on the event loop, after the append.
        QCOMPARE(form.Viewer->verticalScrollBar()->value(), form.Viewer->verticalScrollBar()->maximum());
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        // Each button sends one fixed command string; sim.commands() lists what the simulator
        // received.
        QTest::newRow("Get firmware version") << "btnGetVersion" << "0102";
        QTest::newRow("Blink LED") << "btnBlinkLED" << "01900705050F";
        QTest::newRow("Beep") << "btnBlinkBUZ" << "01900A323206";
        QTest::newRow("Restart") << "btnRestart" << "01F0";
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        TConsole t;
        QVERIFY(t.link.OpenPort());
        t.form.findChild<QPushButton *>(button)->click();
        QCOMPARE(t.sim.commands(), QStringList{command});
        // The sent command is the first log entry, in olive as sent text.
        QCOMPARE(t.entries().value(0), command);
        QCOMPARE(colourOfLine(t.form, 0), QColor(0x80, 0x80, 0x00));
        QVERIFY(t.prompts.shown.isEmpty());  // quiet, whatever the reader answers
    }

    void sendTyped()
    {
        TConsole t;
        QVERIFY(t.link.OpenPort());
        t.form.show();
        t.form.EditCommand->setFocus();
        // Typed into the edit key by key, as a person would.
        QTest::keyClicks(t.form.EditCommand, QStringLiteral("0103"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Return);  // Enter sends, as the default button
        QCOMPARE(t.sim.commands(), QStringList{"0103"});
        // The reply is logged like any other, in green.
        QVERIFY(waitFor([&] { return t.entries().size() >= 2; }));
        QVERIFY(t.entries().value(1).startsWith(QLatin1String("01033F")));
        QCOMPARE(colourOfLine(t.form, 1), QColor(0x00, 0x80, 0x00));
        // A typed command that the reader refuses shows nothing either.
        t.form.EditCommand->setText(QStringLiteral("0999"));
        t.form.btnSend->click();
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void typedCommandsClearAndRecall()
    {
        // Each command typed goes alone: the edit is emptied after sending, and Up and Down
        // bring the earlier ones back, what was being typed last.
        TConsole t;
        QVERIFY(t.link.OpenPort());
        t.form.show();
        t.form.EditCommand->setFocus();
        QTest::keyClicks(t.form.EditCommand, QStringLiteral("0102"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Return);
        QVERIFY(t.form.EditCommand->text().isEmpty());
        QTest::keyClicks(t.form.EditCommand, QStringLiteral("0190070505"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Return);
        QCOMPARE(t.sim.commands(), (QStringList{"0102", "0190070505"}));
        QVERIFY(t.form.EditCommand->text().isEmpty());

        // The partly typed "01" is kept. Up walks from the newest command to the oldest and stops
        // there; Down past the newest brings back the unsent text.
        QTest::keyClicks(t.form.EditCommand, QStringLiteral("01"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Up);
        QCOMPARE(t.form.EditCommand->text(), QStringLiteral("0190070505"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Up);
        QCOMPARE(t.form.EditCommand->text(), QStringLiteral("0102"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Up);  // the oldest stays
        QCOMPARE(t.form.EditCommand->text(), QStringLiteral("0102"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Down);
        QCOMPARE(t.form.EditCommand->text(), QStringLiteral("0190070505"));
        QTest::keyClick(t.form.EditCommand, Qt::Key_Down);
        QCOMPARE(t.form.EditCommand->text(), QStringLiteral("01"));

        // A recalled command is sent as it stands, and only once.
        QTest::keyClick(t.form.EditCommand, Qt::Key_Up);
        QTest::keyClick(t.form.EditCommand, Qt::Key_Up);
        QTest::keyClick(t.form.EditCommand, Qt::Key_Return);
        QCOMPARE(t.sim.commands(), (QStringList{"0102", "0190070505", "0102"}));
        QCOMPARE(t.form.History(), (QStringList{"0102", "0190070505", "0102"}));
    }

    void sendEmptySendsNothing()
    {
        TConsole t;
        QVERIFY(t.link.OpenPort());
        t.form.EditCommand->clear();
        t.form.btnSend->click();
        // Nothing reaches the link's side of the pair, nothing is logged and no prompt appears.
        QVERIFY(t.pair.a()->written.isEmpty());
        QCOMPARE(t.form.LogLineCount(), 0);
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void noConnection()
    {
        // Not open: the one message every send shows, whatever its verbosity.
        TConsole t;
        // The port was never opened. The click raises the no-connection message, though button
        // sends are otherwise quiet, and logs nothing.
        t.form.btnGetVersion->click();
        QCOMPARE(t.prompts.messageTexts(), QStringList{"Error: no connection"});
        QCOMPARE(t.form.LogLineCount(), 0);
    }

    void selectCommPort()
    {
        TCommLink link;
        TFormComm form(&link);
        // Port names as this system has them.
#ifdef Q_OS_WIN
        const auto name = [](int n) { return QStringLiteral("COM%1").arg(n); };
#else
        const auto name = [](int n) { return QStringLiteral("/dev/ttyS%1").arg(n); };
#endif
        // PortSource stands in for the system's port list; each entry is a name and a description.
        // The link's current port, name(7), is what the dialog preselects.
        form.PortSource = [name] { return QList<TComPortEntry>{{name(2), ""}, {name(10), "USB Serial Port (COM10)"}, {name(7), ""}}; };
        QString seen;
        whenDialogShown([&](QDialog *d) {
            auto *f = qobject_cast<TFormSelCom *>(d);
            QVERIFY(f);
            // Records what the dialog shows on opening, joined with '|', then picks the first
            // port, 9600 baud and the first protocol, and presses OK.
            seen = QStringList{f->PortsComboBox->currentText(), f->BaudrateComboBox->currentText(),
                               f->ProtocolCombobox->currentText(), f->AddressCombobox->currentText(),
                               QString::number(f->AddressCombobox->isEnabled())}
                       .join(QLatin1Char('|'));
            // Two protocols, 127 addresses and 7 baud rates are offered.
            QCOMPARE(f->ProtocolCombobox->count(), 2);
            QCOMPARE(f->AddressCombobox->count(), 127);
            QCOMPARE(f->BaudrateComboBox->count(), 7);
            f->PortsComboBox->setCurrentIndex(0);
            f->BaudrateComboBox->setCurrentText(QStringLiteral("9600"));
            f->ProtocolCombobox->setCurrentIndex(0);
            f->OkBtn->click();
        });
        QString port = name(7);
        int baud = 38400, prot = 1, addr = 23;
        QVERIFY(form.SelectCommPort(port, baud, prot, addr));
        // Protocol 1 shows as OSDP, and the address box is enabled with 23 selected.
        QCOMPARE(seen, name(7) + QStringLiteral("|38400|OSDP|23|1"));
        // The first port in the list is the described one. It comes back as its name followed by
        // its description, with the description's own bracketed part dropped.
        QCOMPARE(port, name(10) + QStringLiteral(" (USB Serial Port)"));
        QCOMPARE(baud, 9600);
        QCOMPARE(prot, 0);
        // The address is left as it was because the action did not change it.
        QCOMPARE(addr, 23);

        // Abort closes the dialog, and SelectCommPort returns false.
        whenDialogShown([](QDialog *d) { qobject_cast<TFormSelCom *>(d)->AbortBtn->click(); });
        QVERIFY(!form.SelectCommPort(port, baud, prot, addr));
    }

    void connectThroughTheDialog()
    {
        // CONNECT as a person does it: the dialog offers the simulator's pseudo-terminal (the
        // system never lists those) and OK connects over the real serial port.
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--protocol", "osdp", "--address", "3"}, &error), qPrintable(error));
        TCommLink link;
        TFormComm form(&link);
        // With an empty system list, the dialog still offers the link's current port, the
        // pseudo-terminal.
        form.PortSource = [] { return QList<TComPortEntry>{}; };
        // Replies go to DecodeIdentityReply; after connecting, the test expects Connected set and
        // FirmwareVersion at 0x174.
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, args, buf, n); };
        link.SetComPort(sim.device());
        link.SetProtocol(PROT_OSDP);
        link.SetDeviceAddr(3);
        QString offered;
        whenDialogShown([&](QDialog *d) {
            auto *f = qobject_cast<TFormSelCom *>(d);
            offered = f->PortsComboBox->currentText();
            f->OkBtn->click();
        });
        // OpenComm(true) runs the port dialog first and connects with what OK confirms.
        QVERIFY(link.OpenComm(true));
        QCOMPARE(offered, sim.device());
        QVERIFY(Connected);
        QCOMPARE(FirmwareVersion, 0x174);
        QVERIFY(prompts.shown.isEmpty());
        QVERIFY(form.LogText().contains(QLatin1String("0102ORVAN ZENTA v174")));
        // Closes the connection so the simulator process can be ended cleanly.
        link.CloseComm();
    }

    // "Find reader" in the port dialog: a reader at settings nobody remembers is found, the
    // dialog chooses them, and OK connects with them.
    void findReaderInTheDialog()
    {
        // At the program's text size, where the result takes three lines.
        const QFont appFont = QApplication::font();
        // The size 12 font is set for the whole application. The guard restores the old font even
        // when a failed check returns early.
        QFont big = appFont;
        big.setPointSize(12);
        QApplication::setFont(big);
        auto restore = qScopeGuard([appFont] { QApplication::setFont(appFont); });
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TReaderSimProcess sim;
        QString error;
        // The reader listens as OSDP at address 5 and 19200 baud while the link is set to standard
        // protocol at 115200, so only the search can find it.
        QVERIFY2(sim.start({"--protocol", "osdp", "--address", "5", "--line-baud", "19200"}, &error), qPrintable(error));
        TCommLink link;
        TFormComm form(&link);
        form.PortSource = [] { return QList<TComPortEntry>{}; };
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, args, buf, n); };
        link.SetComPort(sim.device());
        link.SetBaudRate(115200);
        link.SetProtocol(PROT_STANDARD);
        QString found;
        bool stopShown = false;
        bool labelCut = true;
        whenDialogShown([&](QDialog *d) {
            auto *f = qobject_cast<TFormSelCom *>(d);
            // Fires 50 ms into the search, which runs inside FindBtn->click(). While it runs, Stop
            // must be visible and OK disabled.
            QTimer::singleShot(50, f, [&, f] { stopShown = f->StopSearchBtn->isVisible() && !f->OkBtn->isEnabled(); });
            f->FindBtn->click();
            found = QStringList{f->BaudrateComboBox->currentText(), f->ProtocolCombobox->currentText(),
                                f->AddressCombobox->currentText(), f->LabelSearch->text()}
                        .join(QLatin1Char('|'));
            // The result shows whole (it takes three lines).
            QCoreApplication::processEvents();
            // The label is cut when it is shorter than the height its text needs at its current
            // width.
            labelCut = f->LabelSearch->height() < f->LabelSearch->heightForWidth(f->LabelSearch->width());
            QVERIFY(!f->StopSearchBtn->isVisible());
            f->OkBtn->click();
        });
        QVERIFY(link.OpenComm(true));
        QVERIFY(stopShown);
        QVERIFY(!labelCut);
        // The search selects 19200 baud, OSDP and address 5 in the dialog, and the label reports
        // the device and what was found.
        QCOMPARE(found, QStringLiteral("19200|OSDP|5|Found ZENTA v1.74 on %1: OSDP, 19200 baud, address 5. Click OK to connect.")
                            .arg(sim.device()));
        QVERIFY(Connected);
        // OK connects with the settings the search found, not the ones set before.
        QCOMPARE(link.DeviceAddr(), 5);
        QCOMPARE(link.BaudRate(), 19200);
        link.CloseComm();
    }

    // A long result (ports that could not be opened) wraps, and every line of it shows above
    // the buttons.
    void findResultShownWhole()
    {
        QList<TComPortEntry> ports;
        // Six device paths that do not exist make every probe fail, which gives a long "Could not
        // open" result.
        for (int i = 1; i <= 6; ++i)
            ports.append({QStringLiteral("/dev/zenta-test-missing-port-%1").arg(i), QString()});
        // The dialog is built without a parent, with its own port source.
        TFormSelCom f(nullptr, [ports] { return ports; });
        f.SetBaudrateEnable(true, int(BaudRates.size()), QList<int>(BaudRates.begin(), BaudRates.end()));
        f.SetProtocolEnable(true, {ProtocolName(PROT_STANDARD), ProtocolName(PROT_OSDP)});
        f.SetAddressEnable(true, {QStringLiteral("0"), QStringLiteral("1")});
        f.show();
        QApplication::processEvents();
        f.FindReader();
        QApplication::processEvents();
        QVERIFY(f.LabelSearch->text().startsWith(QLatin1String("No reader found on")));
        QVERIFY(f.LabelSearch->text().contains(QLatin1String("Could not open")));
        const int needed = f.LabelSearch->heightForWidth(f.LabelSearch->width());
        // The text needs more than three lines. The label must be at least that tall, end above
        // the button panel and lie inside the dialog.
        QVERIFY(needed > 3 * f.LabelSearch->fontMetrics().lineSpacing());
        QVERIFY2(f.LabelSearch->height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(f.LabelSearch->height()).arg(needed)));
        const QRect label(f.LabelSearch->mapTo(&f, QPoint(0, 0)), f.LabelSearch->size());
        QVERIFY(label.bottom() < f.PanelButtons->mapTo(&f, QPoint(0, 0)).y());
        QVERIFY(f.rect().contains(label));
    }

    // Stop ends the search before the next probe; nothing is chosen.
    void stopTheSearch()
    {
        TReaderSimProcess sim;
        QString error;
        // The settings are such that the search is still running when Stop is clicked after 300
        // ms.
        QVERIFY2(sim.start({"--protocol", "osdp", "--address", "126", "--line-baud", "1200"}, &error), qPrintable(error));
        TFormSelCom f(nullptr, [] { return QList<TComPortEntry>{}; });
        f.SetBaudrateEnable(true, int(BaudRates.size()), QList<int>(BaudRates.begin(), BaudRates.end()));
        f.SetProtocolEnable(true, {ProtocolName(PROT_STANDARD), ProtocolName(PROT_OSDP)});
        f.SetDefaultCom(sim.device());
        f.SetDefaultBaud(9600);
        f.SetDefaultProt(0);
        f.show();
        QTimer::singleShot(300, &f, [&f] { f.StopSearchBtn->click(); });
        // FindReader returns only once the search has ended. The default baud rate stays selected,
        // and Find and OK are enabled again.
        f.FindReader();
        QCOMPARE(f.LabelSearch->text(), QStringLiteral("Search stopped."));
        QCOMPARE(f.SelectedBaudrate(), 9600);
        QVERIFY(f.FindBtn->isEnabled());
        QVERIFY(f.OkBtn->isEnabled());
    }
};

ZTEST_REGISTER(TestFormComm)
#include "tst_formcomm.moc"
