#include "pages/UModelPage.h"
#include "util/UIniFile.h"

TModelPage::TModelPage(std::unique_ptr<TConfigModel> model) : FModel(std::move(model)) {}

std::unique_ptr<TConfigModel> TModelPage::ReplaceModel(std::unique_ptr<TConfigModel> model)
{
    std::swap(FModel, model);
    return model;
}

void TModelPage::TakeConfig(const TConfigModel &config)
{
    const bool publish = FModel->Publishes();
    FModel = config.Clone();
    FModel->SetPublishing(publish);
    FModel->Publish();
}

void TModelPage::InitConfig(bool force)
{
    FModel->InitConfig(force);
    FModel->ForgetInvalidValues();
}

void TModelPage::SaveConfig(TMemIniFile &F)
{
    Controls2Config();
    FModel->SaveConfig(F);
    // A key or an AID the page cannot take (half a byte) is stored as it was typed, not as the
    // field holds it (the half byte filled up with a zero): the document must not turn it into
    // a valid value that is sent later without a word. The FILE menu refuses to save then; the
    // working document at exit keeps it this way, and it comes back marked.
    for (const TInvalidField &i : InvalidFields()) {
        const std::optional<TFieldSpec> f = FModel->FindField(i.Key);
        if (f && f->KeepsAsTyped(i.Value) && i.Section == FModel->ComponentName())
            F.WriteString(i.Section, i.Key, i.Value);
    }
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
