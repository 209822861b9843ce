#pragma once
// Test helpers of the configuration flows: a session over headless pages (the technologies page
// and a second page that owns another bit of the shared 13.56 MHz byte), a stand-in for the
// settings page that records the password notices, and the rig that puts the session on the
// real serial port against the reader simulator on a pseudo-terminal.
#include "LinkTestKit.h"
#include "PageFixtures.h"

#include "app/UConfigFlows.h"
#include "link/UComm.h"
#include "pages/UEmptyPage.h"
#include "pages/UHeadlessPage.h"
#include "pages/UMyFrame.h"
#include "util/UPrompts.h"

#include <QStringList>
#include <memory>

// Takes the place of the application settings page: remembers the password notices.
class TNoticePage : public TEmptyPage {
public:
    TNoticePage() : TEmptyPage(QStringLiteral("FrameApplSettings")) {}

    QStringList notices;  // args of every 0x8200 notice
    int otherReplies = 0;

    void OnReceive(int cmd, const QString &args, const uint8_t *, int buflen) override
    {
        if (cmd == TConfigSession::PasswordNotice && buflen == 0)
            notices << args;
        else
            ++otherReplies;
    }
};

// Pages in category order: a MIFARE-like page (bit 0x01 of "0420", codes 0480/0460), the
// technologies page, the settings stand-in.
struct TFlowPages {
    THeadlessPage mifare{std::make_unique<TFakeHFModel>(QStringLiteral("FrameMifare"), 0x01, QStringLiteral("0480"),
                                                        QStringLiteral("0460"))};
    THeadlessPage lowFreq{std::make_unique<TLowFreqConfig>()};
    TNoticePage settings;
    TConfigSession session;

    TFlowPages()
    {
        session.SetPages({&mifare, &lowFreq, &settings}, &settings);
        session.InitAllPages(true);
    }
    TFakeHFModel &Mifare() { return static_cast<TFakeHFModel &>(mifare.Model()); }
    TLowFreqConfig &LowFreq() { return static_cast<TLowFreqConfig &>(lowFreq.Model()); }
};

// The session on the real serial port, the reader simulator at the other end.
struct TFlowRig : TFlowPages {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TSerialLinkPort serial;
    TSpyPort spy{&serial};
    TCommLink link{&spy};

    TFlowRig();
    ~TFlowRig();
    // Starts the simulator with `args` (standard protocol unless they say otherwise) and opens
    // the link; the reader counts as an identified ZENTA reader.
    bool start(const QStringList &args = {});
    // What the link wrote, one command string per entry (standard protocol).
    QStringList written() const;
    // Message texts shown so far.
    QStringList messages() const { return prompts.messageTexts(); }
};
