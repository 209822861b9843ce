#include "app/UHeadlessPages.h"

#include "pages/UConfigLowFreq.h"
#include "pages/UEmptyPage.h"
#include "pages/UHeadlessPage.h"

#include <QString>

namespace {

// Section names of the configuration categories 1 to 12, in category order.
const char *const kSections[] = {
    "FrameBluetooth", "FrameNFC",    "FrameBarcode",  "FrameDesfire", "FrameMifare",   "FrameLegic",
    "FrameApple",     "FrameLowFreq", "FrameSerial",  "FrameWiegMags", "FrameLedCtrl", "FrameApplSettings",
};

std::unique_ptr<IMyFrame> CreatePage(const QString &section)
{
    if (section == QLatin1String("FrameLowFreq"))
        return std::make_unique<THeadlessPage>(std::make_unique<TLowFreqConfig>());
    return std::make_unique<TEmptyPage>(section);
}

} // namespace

THeadlessPages::THeadlessPages()
{
    for (const char *section : kSections)
        FPages.push_back(CreatePage(QString::fromLatin1(section)));
}

THeadlessPages::~THeadlessPages() = default;

QList<IMyFrame *> THeadlessPages::Pages() const
{
    QList<IMyFrame *> list;
    for (const auto &p : FPages)
        list << p.get();
    return list;
}

IMyFrame *THeadlessPages::SettingsPage() const { return FPages.back().get(); }

IMyFrame *THeadlessPages::Page(const QString &componentName) const
{
    for (const auto &p : FPages)
        if (p->ComponentName().compare(componentName, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}
