#pragma once
// Puts the configuration flows, the documents and the settings file behind the main window's
// hooks: READ, SEND, the floating Send button, F3/F4, the options menu entries, the FILE menu,
// the working document and the settings at start and exit, a document named on the command
// line. The main window knows none of it; it only calls its hooks.
#include "app/UConfigFlows.h"
#include "app/UDocuments.h"

class TFormMain;

class TMainFlows {
public:
    TMainFlows() = default;
    TMainFlows(const TMainFlows &) = delete;
    TMainFlows &operator=(const TMainFlows &) = delete;

    // Fills the flow, document and settings hooks of `form` (those still empty) and chains
    // the lock-reply decoding into its reply decoding. Call before form.FormCreate; `form`
    // must outlive this object's use.
    void Install(TFormMain &form);

    // The window's session over its pages, in category order (it holds them once the
    // window has created its categories).
    TConfigSession &Session();

private:
    TFormMain *FForm = nullptr;
};
