/*
 * Binds a TCommLink and the main window in both directions through raw pointer captures. Unlike
 * the fill in TMainFlows, it overwrites any hooks already set on either side.
 */
#include "app/ui/UMainLink.h"

#include "app/ui/UMain.h"
#include "ident/ui/UTagList.h"
#include "link/UComm.h"
#include "link/UIdentity.h"

void AttachLink(TFormMain &form, TCommLink &link)
{
    TMainHooks &h = form.Hooks;
    TCommLink *l = &link;
    TFormMain *f = &form;
    h.OpenComm = [l](bool verbose) { return l->OpenComm(verbose); };
    h.CloseComm = [l] { l->CloseComm(); };
    h.GetComPort = [l] { return l->GetComPort(); };
    h.SetComPort = [l](const QString &port) { l->SetComPort(port); };
    h.SetupBaudrate = [l] { return l->SetupBaudrate(); };
    h.SetupDeviceAddr = [l] { return l->SetupDeviceAddr(); };
    h.DecodeReply = [f](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        if (DecodeIdentityReply(cmd, args, buf, buflen))
            f->StartStartupTimer(2);  // the reader announced a restart
    };

    link.Hooks.OnReceive = [f](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        f->OnReceive(cmd, args, buf, buflen);
    };
    link.Hooks.OnConnect = [f] { f->OnConnect(); };
    link.Hooks.OnDisconnect = [f] { f->OnDisconnect(); };
    // The link reports whether the reader answers; the window stores the opposite, silence.
    QObject::connect(&link, &TCommLink::readerAnswering, &form, [f](bool answering) { f->SetReaderSilent(!answering); });
    // The ID list is offered every line before it is taken as a reply.
    if (auto *tags = qobject_cast<TFormTagList *>(form.Windows.FormTagList))
        link.Hooks.OnReceiveID = [tags](const QString &line) { return tags->OnReceiveID(line); };
}

// Only the link's side is cleared; the form's connection hooks still call into the link, so the
// link must outlive any call made through them.
void DetachLink(TCommLink &link)
{
    link.Hooks.OnReceive = nullptr;
    link.Hooks.OnConnect = nullptr;
    link.Hooks.OnDisconnect = nullptr;
    link.Hooks.OnReceiveID = nullptr;
    // With a null receiver and slot, this drops every connection to readerAnswering, not only the
    // one AttachLink made.
    QObject::disconnect(&link, &TCommLink::readerAnswering, nullptr, nullptr);
}
