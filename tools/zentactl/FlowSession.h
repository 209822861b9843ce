#pragma once
// What the verbs "read" and "send" share: the link opened from the options, the reader
// identified, the configuration pages without controls, the flows of the configuration tool,
// and prompts that answer the password question from --password.
#include "ZentaCtl.h"

#include "app/UConfigFlows.h"
#include "app/UHeadlessPages.h"
#include "link/UComm.h"

namespace zentactl {

// Answers the password question once with the password given (--password, --password-file or
// ZENTA_PASSWORD), or, without one, asks for it on a terminal without echo; every other
// question as TConsolePrompts does (printed, answered with the choice that stops).
class TPasswordPrompts : public TConsolePrompts {
public:
    explicit TPasswordPrompts(const QString &password, bool given) : FPassword(password), FGiven(given) {}
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked = false) override;

private:
    QString FPassword;
    bool FGiven;
    int FAsked = 0;
};


class TReaderSession {
public:
    TReaderSession();
    ~TReaderSession();

    TCommLink Link;
    THeadlessPages Pages;
    TConfigSession Session{&Link};

    // Opens the link from the options and identifies the reader. On failure prints the message
    // the configuration tool would show and returns the exit code; ExitOk when connected.
    int Connect(const QCommandLineParser &parser);
};

// The identified reader for a verb's --json: "port", "model", "firmware" (text, e.g.
// "1.74"), "serialNumber" (text, null without one), after the fields of `result`.
QJsonObject ReaderJson(const TCommLink &link, QJsonObject result = {});
// The same fields as a help text lists them.
extern const char *const ReaderJsonFields;

} // namespace zentactl
