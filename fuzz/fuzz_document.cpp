// A configuration document, from the file to the pages, as zentactl send takes it: any file
// loads or is refused with a message; a document the tool saved opens again and gives the
// pages the same commands.
#include "FuzzCommon.h"

#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "util/UPrompts.h"
#include "util/UWin1252.h"

#include <QFile>

namespace {

struct TFixture {
    THeadlessPages Pages;
    TConfigSession Session;
    QString Path = FuzzTempFolder() + QStringLiteral("doc.rcf");
    QString Saved = FuzzTempFolder() + QStringLiteral("saved.rcf");
    TScriptedPrompts Prompts; // every message recorded, every question answered "no"
    TFixture()
    {
        Session.SetPages(Pages.Pages(), Pages.SettingsPage());
        SetPrompts(&Prompts);
    }
};

TFixture &Fixture()
{
    static TFixture *f = new TFixture;
    return *f;
}

void WriteRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        FuzzFail("cannot write the fuzz document", path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInitApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TFixture &fx = Fixture();
    const QByteArray body = FuzzBytes(data + 1, size - 1);
    QFile::remove(fx.Saved);
    fx.Prompts.clear();

    if (data[0] & 1) {
        // The bytes as the plain lines of a protected document, so the pages see every
        // mutation instead of a container that no longer decrypts.
        QString error;
        if (!WriteDocumentLines(fx.Path, SplitLinesWin1252(body), error))
            return 0; // too large: refused before anything is written
    } else {
        WriteRaw(fx.Path, body);
    }

    fx.Session.InitAllPages(true);
    if (!LoadDocument(fx.Session, fx.Path))
        return 0;
    // What SEND (and zentactl send) would send: the pages normalised as the controls would
    // leave them, then every page's commands.
    fx.Session.AllControls2Config();
    QStringList usage;
    const QStringList sent = fx.Session.BuildSendList(&usage);
    for (const QString &cmd : sent)
        FUZZ_CHECK(!cmd.isEmpty(), sent.join(QLatin1Char('\n')));

    // Save what the pages hold over a copy of the file (its other sections stay, whatever
    // they hold), reopen it over the defaults: it opens, and gives the same commands.
    FUZZ_CHECK(QFile::copy(fx.Path, fx.Saved), fx.Saved);
    FUZZ_CHECK(SaveDocument(fx.Session, fx.Saved), fx.Prompts.messageTexts().join(QLatin1Char('\n')));
    fx.Session.InitAllPages(true);
    FUZZ_CHECK(LoadDocument(fx.Session, fx.Saved), fx.Prompts.messageTexts().join(QLatin1Char('\n')));
    fx.Session.AllControls2Config();
    const QStringList again = fx.Session.BuildSendList();
    FUZZ_CHECK(again == sent, sent.join(QLatin1Char('\n')) + QStringLiteral("\n---\n") + again.join(QLatin1Char('\n')));
    return 0;
}
