/*
 * Shows a centered grey notice that a configuration page's settings are unavailable here,
 * optionally named after the page's component.
 */
#include "pages/ui/UEmptyFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TFrameEmpty::TFrameEmpty(const QString &componentName, QWidget *parent) : QFrame(parent), TEmptyPage(componentName)
{
    // An empty name leaves the object name unset.
    if (!componentName.isEmpty())
        setObjectName(componentName);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("These settings are not available in this version of the tool."), this);
    label->setObjectName(QStringLiteral("LabelNotAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(label);
}
