#pragma once
// What every page over a model does the same way, with controls or without: the change
// handler, the operations that are the model's business (defaults, replies, command lists, the
// INI section), the switch off and on between taking the controls in and showing the fields,
// and the usage text and state of what the controls show. The window's frames and the
// command-line tool's headless pages both derive from it, so the two cannot drift apart.
#include "pages/UConfigModel.h"
#include "pages/UMyFrame.h"

#include <memory>

class TModelPage : public IMyFrame {
public:
    explicit TModelPage(std::unique_ptr<TConfigModel> model);

    TConfigModel &Model() { return *FModel; }
    const TConfigModel &Model() const { return *FModel; }
    // Puts `model` (of the page's own type) in place of the page's model and hands back the
    // old one: a frame built late takes over the model that stood alone until then.
    std::unique_ptr<TConfigModel> ReplaceModel(std::unique_ptr<TConfigModel> model);

    void SetOnUpdateUI(TNotifyEvent handler) override { FOnUpdateUI = std::move(handler); }
    TNotifyEvent GetOnUpdateUI() const override { return FOnUpdateUI; }
    void InitConfig(bool force) override;
    // Takes the controls in, then writes the fields.
    void SaveConfig(TMemIniFile &F) override;
    void LoadConfig(TMemIniFile &F) override;
    // Both tell what the controls show right now, without touching the fields.
    QString GetReportUse() override;
    int GetState() override;
    // 128 and 129 switch a page that has a switch: the controls are taken in first (an edit
    // made since the last Controls2Config stays), the fields switched, then shown.
    void SetState(int state) override;
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
    void PrepareTransmit(QStringList &commands) override;
    void PrepareReceive(QStringList &commands) override;
    QString ComponentName() const override;
    QList<TInvalidField> CheckConfig(const TMemIniFile &F) override;
    QList<TInvalidField> InvalidFields() override;
    const TConfigModel *PageConfig() const override { return FModel.get(); }
    // Whether the page hands its fields on to program-wide state stays as it was.
    void TakeConfig(const TConfigModel &config) override;

protected:
    // A copy of the model holding what the controls show.
    virtual std::unique_ptr<TConfigModel> ShownConfig() const = 0;

    TNotifyEvent FOnUpdateUI;

private:
    std::unique_ptr<TConfigModel> FModel;
};
