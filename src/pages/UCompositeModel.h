#pragma once
// A page that holds other pages inside it (the output protocol page holds the Wiegand and the
// magstripe pages). The outer model keeps its own declared fields and commands; every
// operation then goes on to the inner models in their order: defaults, normalisation, the
// document (each inner model in its own section), the check of a document's values, the
// command lists and the replies. A clone is deep, so the copy that shows the controls never
// shares an inner model with the page.
#include "pages/UConfigModel.h"

#include <vector>

class TCompositeModel : public TConfigModel {
public:
    TCompositeModel() = default;
    TCompositeModel(const TCompositeModel &other);
    TCompositeModel &operator=(const TCompositeModel &other);

    // Adds an inner model after the ones already there; the composite owns it.
    void AddInner(std::unique_ptr<TConfigModel> inner);
    int InnerCount() const { return int(FInner.size()); }
    TConfigModel &Inner(int i) { return *FInner[size_t(i)]; }
    const TConfigModel &Inner(int i) const { return *FInner[size_t(i)]; }

    void InitConfig(bool force) override;
    void Normalize() override;
    void SaveConfig(TMemIniFile &F) const override;
    void LoadConfig(const TMemIniFile &F) override;
    QList<TInvalidField> CheckConfig(const TMemIniFile &F) const override;
    QList<TInvalidField> InvalidFields() const override;
    void NoteLoadedValues(const TMemIniFile &F) override;
    void ForgetInvalidValues() override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    std::vector<std::unique_ptr<TConfigModel>> FInner;
};
