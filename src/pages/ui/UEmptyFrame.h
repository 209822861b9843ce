#pragma once
// The on-screen stand-in for a configuration page the tool does not have yet. Like
// TEmptyPage it takes part in nothing; it only tells the user so.
#include "pages/UEmptyPage.h"

#include <QFrame>

class TFrameEmpty : public QFrame, public TEmptyPage {
    Q_OBJECT
public:
    explicit TFrameEmpty(const QString &componentName = QString(), QWidget *parent = nullptr);
};
