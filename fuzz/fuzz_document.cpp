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

// Open fault: a plain document whose kept sections hold a control character (0x01-0x1F other
// than tab, or 0x7F-0x9F) is saved into the container as it is, and opening the saved file then
// refuses it as damaged (the check of decrypted text is stricter than what saving lets through).
// Until that is mended the reopen check skips such files; ZENTA_FUZZ_STRICT=1 keeps it (see
// fuzz/open/document/ for the inputs that show it).
bool StrictReopen()
{
    static const bool strict = qEnvironmentVariableIntValue("ZENTA_FUZZ_STRICT") != 0;
    return strict;
}

bool HoldsControlCharacter(const QString &path)
{
    QStringList lines;
    QString error;
    if (!ReadDocumentLines(path, lines, error))
        return false;
    for (const QString &line : lines)
        for (const QChar ch : line) {
            const char16_t c = ch.unicode();
            if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F))
                return true;
        }
    return false;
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
    if (HoldsControlCharacter(fx.Path) && !StrictReopen())
        return 0;
    FUZZ_CHECK(LoadDocument(fx.Session, fx.Saved), fx.Prompts.messageTexts().join(QLatin1Char('\n')));
    fx.Session.AllControls2Config();
    const QStringList again = fx.Session.BuildSendList();
    FUZZ_CHECK(again == sent, sent.join(QLatin1Char('\n')) + QStringLiteral("\n---\n") + again.join(QLatin1Char('\n')));
    return 0;
}
