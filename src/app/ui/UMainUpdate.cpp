#include "app/ui/UMainUpdate.h"

#include "app/ui/UMain.h"
#include "update/UVersionUpdate.h"

#include <QDesktopServices>
#include <QUrl>

void AttachUpdate(TFormMain &form)
{
    UpdateConfig().OpenFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    TMainHooks &h = form.Hooks;
    h.CheckSoftwareVersion = [] { return CheckSoftwareVersion(); };
    h.DownloadSoftwareUpdate = [](const QString &target) { return DownloadSoftwareUpdate(target); };
    h.StartInstaller = [](const QString &path) { return StartInstaller(path); };
    h.ReportUsageEnabled = [] { return UpdateSettings().ReportUsage; };
    h.SetReportUsage = [](bool on) { UpdateSettings().ReportUsage = on; };
    // A failed report is nobody's business but ours: it is sent or it is not, silently.
    form.Session().ReportUsage = [](const QStringList &usage) {
        if (UpdateSettings().ReportUsage)
            SendUsageReport(usage);
    };
}
