#include "pages/ui/UPageFrames.h"

#include "pages/UPageRegistry.h"
#include "pages/ui/UConfigAppl.h"
#include "pages/ui/UConfigLowFreq.h"

#include <QLabel>
#include <QVBoxLayout>

TFramePlaceholder::TFramePlaceholder(const TPageInfo &info, QWidget *parent)
    : TConfigFrame(CreatePageModel(info), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("These settings are not available in this version of the tool."), this);
    label->setObjectName(QStringLiteral("LabelNotAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(label);
}

TConfigFrame *CreatePageFrame(int category, QWidget *parent)
{
    for (const TPageInfo &info : PageRegistry()) {
        if (info.Category != category)
            continue;
        if (info.Section == QLatin1String("FrameLowFreq"))
            return new TFrameLowFreq(parent);
        if (info.Section == QLatin1String("FrameApplSettings"))
            return new TFrameApplSettings(parent);
        return new TFramePlaceholder(info, parent);
    }
    return nullptr;
}
