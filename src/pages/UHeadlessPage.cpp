#include "pages/UHeadlessPage.h"

THeadlessPage::THeadlessPage(std::unique_ptr<TConfigModel> model) : FModel(std::move(model)) {}

void THeadlessPage::InitConfig(bool force)
{
    FModel->InitConfig(force);
}

void THeadlessPage::Controls2Config()
{
    FModel->Normalize();
}

void THeadlessPage::SaveConfig(TMemIniFile &F)
{
    Controls2Config();
    FModel->SaveConfig(F);
}

void THeadlessPage::LoadConfig(TMemIniFile &F)
{
    FModel->LoadConfig(F);
}

// A frame reports what its controls show, and controls only ever show normalised fields;
// asking a normalised copy gives the same answer without touching the fields.
QString THeadlessPage::GetReportUse()
{
    auto shown = FModel->Clone();
    shown->Normalize();
    return shown->GetReportUse();
}

int THeadlessPage::GetState()
{
    auto shown = FModel->Clone();
    shown->Normalize();
    return shown->GetState();
}

void THeadlessPage::SetState(int state)
{
    if ((state == 128 || state == 129) && FModel->HasSwitch()) {
        Controls2Config();
        FModel->SwitchState(state);
        Config2Controls();
    }
}

void THeadlessPage::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    FModel->OnReceive(cmd, args, buf, buflen);
}

void THeadlessPage::PrepareTransmit(QStringList &commands)
{
    FModel->PrepareTransmit(commands);
}

void THeadlessPage::PrepareReceive(QStringList &commands)
{
    FModel->PrepareReceive(commands);
}

QString THeadlessPage::ComponentName() const
{
    return FModel->ComponentName();
}
