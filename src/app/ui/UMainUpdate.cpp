#include "app/ui/UMainUpdate.h"

#include "app/ui/UMain.h"
#include "update/UVersionUpdate.h"

#include <QDesktopServices>
#include <QProgressDialog>
#include <QUrl>
#include <algorithm>
#include <climits>

void AttachUpdate(TFormMain &form)
{
    UpdateConfig().OpenFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    TMainHooks &h = form.Hooks;
    h.CheckSoftwareVersion = [] { return CheckSoftwareVersion(); };
    // The download shows how far it got and can be cancelled: an installer of many megabytes
    // over a slow line takes a while, and the user may prefer to go on working.
    h.DownloadSoftwareUpdate = [&form](const QString &target) {
        QProgressDialog progress(QStringLiteral("Downloading software update..."), QStringLiteral("Cancel"), 0, 0, &form);
        progress.setObjectName(QStringLiteral("DownloadProgress"));
        progress.setWindowTitle(form.windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setValue(0);
        TDownloadControl control;
        control.Cancelled = [&progress] { return progress.wasCanceled(); };
        control.Progress = [&progress](qint64 received, qint64 total) {
            // In KiB, so that an installer of any size fits the bar's int range.
            if (total > 0) {
                progress.setMaximum(int(std::min<qint64>(total / 1024 + 1, INT_MAX)));
                progress.setValue(int(std::min<qint64>(received / 1024, progress.maximum())));
            }
        };
        return DownloadSoftwareUpdate(target, control);
    };
    h.DownloadCancelled = [] { return LastDownloadCancelled(); };
    h.StartInstaller = [](const QString &path) { return StartInstaller(path); };
    h.ReportUsageEnabled = [] { return UpdateSettings().ReportUsage; };
    h.SetReportUsage = [](bool on) { UpdateSettings().ReportUsage = on; };
    // A failed report is nobody's business but ours: it is sent or it is not, silently.
    form.Session().ReportUsage = [](const QStringList &usage) {
        if (UpdateSettings().ReportUsage)
            SendUsageReport(usage);
    };
}
