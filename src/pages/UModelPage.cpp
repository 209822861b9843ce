#include "pages/UModelPage.h"

TModelPage::TModelPage(std::unique_ptr<TConfigModel> model) : FModel(std::move(model)) {}

void TModelPage::InitConfig(bool force)
{
    FModel->InitConfig(force);
    FModel->ForgetInvalidValues();
}

void TModelPage::SaveConfig(TMemIniFile &F)
{
    Controls2Config();
    FModel->SaveConfig(F);
}

void TModelPage::LoadConfig(TMemIniFile &F)
{
    FModel->LoadConfig(F);
    FModel->NoteLoadedValues(F);
}

QString TModelPage::GetReportUse()
{
    return ShownConfig()->GetReportUse();
}

int TModelPage::GetState()
{
    return ShownConfig()->GetState();
}

void TModelPage::SetState(int state)
{
    if ((state == 128 || state == 129) && FModel->HasSwitch()) {
        Controls2Config();
        FModel->SwitchState(state);
        Config2Controls();
    }
}

void TModelPage::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    FModel->OnReceive(cmd, args, buf, buflen);
}

void TModelPage::PrepareTransmit(QStringList &commands)
{
    FModel->PrepareTransmit(commands);
}

void TModelPage::PrepareReceive(QStringList &commands)
{
    FModel->PrepareReceive(commands);
}

QString TModelPage::ComponentName() const
{
    return FModel->ComponentName();
}

QList<TInvalidField> TModelPage::CheckConfig(const TMemIniFile &F)
{
    return FModel->CheckConfig(F);
}

QList<TInvalidField> TModelPage::InvalidFields()
{
    return FModel->InvalidFields();
}
