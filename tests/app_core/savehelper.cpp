// Saves a document (or with --settings the application settings) over and over until it is
// killed, switching between two contents, so a test can kill it in the middle of a save and
// look at what is left on disk.
// Usage: flows_savehelper [--settings] FILE   (prints "saved" once the first save is complete)
#include "PageFixtures.h"

#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "pages/UEmptyPage.h"
#include "pages/UHeadlessPage.h"
#include "util/UIniFile.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Makes every save large enough that a kill often lands inside the write.
class TBulkPage : public TEmptyPage {
public:
    TBulkPage() : TEmptyPage(QStringLiteral("FrameBulk")) {}
    void SaveConfig(TMemIniFile &F) override
    {
        for (int i = 0; i < 4000; ++i)
            F.WriteString(ComponentName(), QStringLiteral("Key%1").arg(i), QStringLiteral("%1").arg(i * 7919, 12, 10, QLatin1Char('0')));
    }
};

} // namespace

// The settings file: one owner writes many keys, all with the number of the round's variant
// (1 or 2), so a torn file shows as a mixture or as missing keys.
int SaveSettingsForever(const QString &file)
{
    int variant = 1;
    TAppSettings settings;
    settings.Clients.append({nullptr, [&variant](TMemIniFile &F) {
                                 for (int i = 0; i < 4000; ++i)
                                     F.WriteInteger(QStringLiteral("bulk"), QStringLiteral("Key%1").arg(i), variant);
                             }});
    for (unsigned n = 0;; ++n) {
        variant = n % 2 == 0 ? 1 : 2;
        if (!settings.SaveSettings(file))
            return 1;
        if (n == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--settings") == 0)
        return SaveSettingsForever(QString::fromLocal8Bit(argv[2]));
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    THeadlessPage mifare(std::make_unique<TFakeHFModel>(QStringLiteral("FrameMifare"), 0x01, QStringLiteral("0480"),
                                                        QStringLiteral("0460")));
    THeadlessPage lowFreq(std::make_unique<TLowFreqConfig>());
    TBulkPage bulk;
    TConfigSession session;
    session.SetPages({&mifare, &lowFreq, &bulk});
    auto &m = static_cast<TFakeHFModel &>(mifare.Model());
    auto &lf = static_cast<TLowFreqConfig &>(lowFreq.Model());
    for (unsigned n = 0;; ++n) {
        const bool first = n % 2 == 0;
        m.Value = first ? 1 : 2;
        lf.EnableFlagsLF = first ? 0x01 : 0x1F;
        if (!SaveDocument(session, file))
            return 1;
        if (n == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
