/*
 * Forwards each configuration operation of a composite model first to its own base part and then
 * to every owned inner model, in the order they were added, so defaults, normalising, saving,
 * loading, value checks, command lists and replies all reach the inner models. Copies clone each
 * inner model, so a copy and its source never share an inner model.
 */
#include "pages/UCompositeModel.h"

// The unique_ptr entries cannot be copied, so each inner model is rebuilt from its own Clone
// result.
TCompositeModel::TCompositeModel(const TCompositeModel &other) : TConfigModel(other)
{
    for (const auto &inner : other.FInner)
        FInner.push_back(inner->Clone());
}

TCompositeModel &TCompositeModel::operator=(const TCompositeModel &other)
{
    // Without this guard, clearing FInner would destroy the very models about to be cloned from
    // other.FInner, leaving an empty list.
    if (this != &other) {
        TConfigModel::operator=(other);
        FInner.clear();
        for (const auto &inner : other.FInner)
            FInner.push_back(inner->Clone());
    }
    return *this;
}

void TCompositeModel::AddInner(std::unique_ptr<TConfigModel> inner)
{
    FInner.push_back(std::move(inner));
}

void TCompositeModel::InitConfig(bool force)
{
    TConfigModel::InitConfig(force);
    for (auto &inner : FInner)
        inner->InitConfig(force);
}

void TCompositeModel::Normalize()
{
    TConfigModel::Normalize();
    for (auto &inner : FInner)
        inner->Normalize();
}

void TCompositeModel::SaveConfig(TMemIniFile &F) const
{
    TConfigModel::SaveConfig(F);
    for (const auto &inner : FInner)
        inner->SaveConfig(F);
}

void TCompositeModel::LoadConfig(const TMemIniFile &F)
{
    TConfigModel::LoadConfig(F);
    for (auto &inner : FInner)
        inner->LoadConfig(F);
}

QList<TInvalidField> TCompositeModel::CheckConfig(const TMemIniFile &F) const
{
    // The result lists the outer model's invalid fields first, then each inner model's in order.
    QList<TInvalidField> invalid = TConfigModel::CheckConfig(F);
    for (const auto &inner : FInner)
        invalid += inner->CheckConfig(F);
    return invalid;
}

QList<TInvalidField> TCompositeModel::InvalidFields() const
{
    QList<TInvalidField> invalid = TConfigModel::InvalidFields();
    for (const auto &inner : FInner)
        invalid += inner->InvalidFields();
    return invalid;
}

void TCompositeModel::NoteLoadedValues(const TMemIniFile &F)
{
    TConfigModel::NoteLoadedValues(F);
    for (auto &inner : FInner)
        inner->NoteLoadedValues(F);
}

void TCompositeModel::ForgetInvalidValues()
{
    TConfigModel::ForgetInvalidValues();
    for (auto &inner : FInner)
        inner->ForgetInvalidValues();
}

void TCompositeModel::PrepareTransmit(QStringList &commands) const
{
    TConfigModel::PrepareTransmit(commands);
    for (const auto &inner : FInner)
        inner->PrepareTransmit(commands);
}

void TCompositeModel::PrepareReceive(QStringList &commands) const
{
    TConfigModel::PrepareReceive(commands);
    for (const auto &inner : FInner)
        inner->PrepareReceive(commands);
}

void TCompositeModel::Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    // The outer model's declared fields take the reply through ReceiveDeclared rather than
    // TConfigModel::Receive.
    ReceiveDeclared(cmd, buf, buflen);
    // Each inner model takes the reply through its own entry, with its own filter.
    for (auto &inner : FInner)
        inner->OnReceive(cmd, args, buf, buflen);
}
