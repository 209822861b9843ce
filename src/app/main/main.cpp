// The ZENTA configuration tool: the desktop program.
#include "app/UDocuments.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainFlows.h"
#include "dialogs/ui/UQtPrompts.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/ui/UComm.h"
#include "util/UPrompts.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>

namespace {

// A calm light look that is the same on every desktop.
void SetLightStyle(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF6, 0xF7, 0xF9));
    p.setColor(QPalette::WindowText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::Text, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Button, QColor(0xF1, 0xF3, 0xF5));
    p.setColor(QPalette::ButtonText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, QColor(0x22, 0x26, 0x2B));
    p.setColor(QPalette::Highlight, QColor(0xFF, 0x87, 0x00));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x8A, 0xCC));
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x90, 0x98));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xA8, 0xAE, 0xB6));
    app.setPalette(p);
}

// "--screenshot=FILE" (with "--screenshot-delay=MS", 1500 by default) saves a picture of the
// main window after the delay and ends the program: for documentation and for looking at the
// window on a machine without a display.
void ScheduleScreenshot(const QStringList &params, TFormMain *form)
{
    QString file;
    int delay = 1500;
    for (const QString &p : params) {
        if (p.startsWith(QLatin1String("--screenshot=")))
            file = p.mid(13);
        else if (p.startsWith(QLatin1String("--screenshot-delay=")))
            delay = qBound(0, p.mid(19).toInt(), 600000);
    }
    if (file.isEmpty())
        return;
    QTimer::singleShot(delay, form, [form, file] {
        if (!form->grab().save(file))
            qWarning("could not write %s", qPrintable(file));
        form->close();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetLightStyle(app);
    QApplication::setApplicationName(QStringLiteral("zenta-config"));
    QApplication::setOrganizationName(QStringLiteral("ORVAN"));

    TQtPrompts prompts;
    SetPrompts(&prompts);

    // The windows the main window embeds come first, in the order the tool has always made
    // them, as far as this build has them: the communication log (which owns the link), the
    // firmware update page, the key update page, the ID list.
    auto *comm = new TFormComm;
    TCommLink *link = comm->Link();
    SetCommLink(link);

    auto *form = new TFormMain;
    prompts.SetParent(form);
    form->Windows.FormComm = comm;

    // The link and the main window meet here: replies and connection events go up, the
    // connection commands go down.
    TMainHooks &h = form->Hooks;
    h.OpenComm = [link](bool verbose) { return link->OpenComm(verbose); };
    h.CloseComm = [link] { link->CloseComm(); };
    h.GetComPort = [link] { return link->GetComPort(); };
    h.SetComPort = [link](const QString &port) { link->SetComPort(port); };
    h.SetupBaudrate = [link] { return link->SetupBaudrate(); };
    h.SetupDeviceAddr = [link] { return link->SetupDeviceAddr(); };
    h.DecodeReply = [form](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        if (DecodeIdentityReply(cmd, args, buf, buflen))
            form->StartStartupTimer(2);  // the reader announced a restart
    };
    link->Hooks.OnReceive = [form](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        form->OnReceive(cmd, args, buf, buflen);
    };
    link->Hooks.OnConnect = [form] { form->OnConnect(); };
    link->Hooks.OnDisconnect = [form] { form->OnDisconnect(); };

    // The configuration flows, the documents and the settings file behind the window's READ,
    // SEND, options and FILE entries; the link keeps its section of the settings file.
    TMainFlows flows;
    flows.Install(*form);
    AppSettings().Clients.append({[link](const TMemIniFile &F) { link->GetSettings(F); },
                                  [link](TMemIniFile &F) { link->PutSettings(F); }});

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    form->FormCreate(params);
    form->show();
    ScheduleScreenshot(params, form);

    app.exec();

    // The end of the main window: pages into the working document, settings written. The link
    // (inside the console window) goes with the main window, after it has stopped calling up.
    form->FormDestroy();
    const int exitCode = form->ApplicationTag;
    link->Hooks.OnReceive = nullptr;
    link->Hooks.OnConnect = nullptr;
    link->Hooks.OnDisconnect = nullptr;
    form->Hooks = TMainHooks();
    SetPrompts(nullptr);
    delete form;
    SetCommLink(nullptr);
    return exitCode;
}
