/*
 * Builds one page without controls for each registry entry, each over its own newly created model,
 * and keeps them in registry order. The lookups hand out raw pointers that stay owned by this
 * object.
 */
#include "app/UHeadlessPages.h"

#include "pages/UConfigModel.h"
#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"

#include <QString>

THeadlessPages::THeadlessPages(bool publish)
{
    for (const TPageInfo &info : PageRegistry()) {
        std::unique_ptr<TConfigModel> model = CreatePageModel(info);
        // A model publishes only when the caller asks for it and the model itself publishes.
        model->SetPublishing(publish && model->Publishes());
        FPages.push_back(std::make_unique<THeadlessPage>(std::move(model)));
    }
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
