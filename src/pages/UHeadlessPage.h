#pragma once
// A configuration page without controls, for the command-line tool. It drives a model exactly
// as the GUI frame does, with the model's normalisation standing in for the controls, so the
// command-line tool and the GUI send byte-identical command lists for the same document.
#include "pages/UModelPage.h"

class THeadlessPage : public TModelPage {
public:
    using TModelPage::TModelPage;

    // No controls to fill.
    void Config2Controls() override {}
    // What the round trip through the controls would make of the fields.
    void Controls2Config() override;

protected:
    // A frame's controls only ever show normalised fields.
    std::unique_ptr<TConfigModel> ShownConfig() const override;
};
