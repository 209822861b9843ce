#pragma once
// A configuration page without controls, for the command-line tool. It drives a model exactly
// as the GUI frame does, with the model's normalisation standing in for the controls, so the
// command-line tool and the GUI send byte-identical command lists for the same document.
#include "pages/UConfigModel.h"
#include "pages/UMyFrame.h"

#include <memory>

class THeadlessPage : public IMyFrame {
public:
    explicit THeadlessPage(std::unique_ptr<TConfigModel> model);

    TConfigModel &Model() { return *FModel; }
    const TConfigModel &Model() const { return *FModel; }

    void SetOnUpdateUI(TNotifyEvent handler) override { FOnUpdateUI = std::move(handler); }
    TNotifyEvent GetOnUpdateUI() const override { return FOnUpdateUI; }
    void InitConfig(bool force) override;
    // No controls to fill.
    void Config2Controls() override {}
    // What the round trip through the controls would make of the fields.
    void Controls2Config() override;
    void SaveConfig(TMemIniFile &F) override;
    void LoadConfig(TMemIniFile &F) override;
    QString GetReportUse() override;
    int GetState() override;
    void SetState(int state) override;
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
    void PrepareTransmit(QStringList &commands) override;
    void PrepareReceive(QStringList &commands) override;
    QString ComponentName() const override;

private:
    std::unique_ptr<TConfigModel> FModel;
    TNotifyEvent FOnUpdateUI;
};
