/*
 * Connects the shared module update window to the SM6300 engine. The constructor gives the base
 * its texts and builds the controls. The overrides show the version and start a download.
 */
#include "firmware/ui/USM6300.h"

#include "util/UGlobals.h"

TFormSM6300::TFormSM6300(TCommLink *link, QWidget *parent)
    : TFormModuleUpdate(QStringLiteral("LEGIC SM6300 firmware update"), QStringLiteral("FIRMWARE_SM6300"),
                        QStringLiteral("LEGIC SM6300 firmware files|*.bin|All files|*.*"),
                        QStringLiteral("PLEASE WAIT . . ."), parent),
      FEngine(link)
{
    Build();
}

QString TFormSM6300::CurrentVersionText() const
{
    return LegicModuleOk ? SM6300VersionText(LegicVersion) : QStringLiteral("\u00AB unknown \u00BB");
}

int TFormSM6300::Run(const TModuleImage &image) { return FEngine.Download(image); }

// Relies on the order of the state enum: DS_SETTRANSPARENT and every state after it count as
// underway.
bool TFormSM6300::UpdateUnderway() { return FEngine.State() >= TSM6300DownloadState::DS_SETTRANSPARENT; }
