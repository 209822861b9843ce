/*
 * Normalises the model in place on take-in; state and usage read a normalised clone.
 */
#include "pages/UHeadlessPage.h"

void THeadlessPage::Controls2Config()
{
    Model().Normalize();
}

std::unique_ptr<TConfigModel> THeadlessPage::ShownConfig() const
{
    auto shown = Model().Clone();
    shown->Normalize();
    return shown;
}
