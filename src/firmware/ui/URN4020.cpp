/*
 * Connects the shared module update window to the RN4020 engine. The constructor gives the base
 * its texts and builds the controls. The overrides show the module's version, start a download and
 * report progress.
 */
#include "firmware/ui/URN4020.h"

#include "util/UGlobals.h"

TFormRN4020::TFormRN4020(TCommLink *link, QWidget *parent)
    : TFormModuleUpdate(QStringLiteral("Bluetooth module firmware update"), QStringLiteral("FIRMWARE_RN4020"),
                        QStringLiteral("RN4020 firmware files|*.bin|All files|*.*"),
                        QStringLiteral("PLEASE WAIT - DO NOT POWER OFF"), parent),
      FEngine(link)
{
    Build();
}

QString TFormRN4020::CurrentVersionText() const
{
    return BleModuleOk ? RN4020VersionText(BleVersion) : QStringLiteral("\u00AB unknown \u00BB");
}

int TFormRN4020::Run(const TModuleImage &image)
{
    // Resource images and files on disk give their version through different functions, both read
    // from the image name.
    const int version = image.Resource ? RN4020ResourceVersion(image.Name) : RN4020FileVersion(image.Name);
    return FEngine.Download(image, version);
}

// Relies on the order of the state enum: DS_RESET and every state after it count as underway.
bool TFormRN4020::UpdateUnderway() { return FEngine.State() >= TRN4020DownloadState::DS_RESET; }
