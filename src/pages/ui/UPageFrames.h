#pragma once
// The widget side of the page registry: the frame of every configuration category. A page the
// tool has comes with its own frame; any other category gets a frame over the placeholder
// model, which says the settings are not available and passes the page's share of the shared
// 13.56 MHz byte through.
#include "pages/ui/UConfigFrame.h"

struct TPageInfo;

class TFramePlaceholder : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFramePlaceholder(const TPageInfo &info, QWidget *parent = nullptr);

protected:
    // Nothing to show: the fields are the controls.
    void FieldsToControls() override {}
    void ControlsToFields(TConfigModel &target) const override { target.Normalize(); }
};

// The frame of configuration category `category` (1 to 12); null for any other index.
TConfigFrame *CreatePageFrame(int category, QWidget *parent = nullptr);
