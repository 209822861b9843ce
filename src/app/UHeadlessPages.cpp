#include "app/UHeadlessPages.h"

#include "pages/UConfigModel.h"
#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"

#include <QString>

THeadlessPages::THeadlessPages()
{
    for (const TPageInfo &info : PageRegistry())
        FPages.push_back(std::make_unique<THeadlessPage>(CreatePageModel(info)));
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
