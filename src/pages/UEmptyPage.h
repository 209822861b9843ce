#pragma once
// Stands in for a configuration page that the tool does not have yet: it takes part in
// nothing (no commands, no replies, no section in a document, no state icon).
#include "pages/UMyFrame.h"

class TEmptyPage : public IMyFrame {
public:
    explicit TEmptyPage(const QString &componentName = QString()) : FComponentName(componentName) {}

    void SetOnUpdateUI(TNotifyEvent handler) override { FOnUpdateUI = std::move(handler); }
    TNotifyEvent GetOnUpdateUI() const override { return FOnUpdateUI; }
    void InitConfig(bool) override {}
    void Config2Controls() override {}
    void Controls2Config() override {}
    void SaveConfig(TMemIniFile &) override {}
    void LoadConfig(TMemIniFile &) override {}
    QString GetReportUse() override { return QString(); }
    int GetState() override { return -1; }
    void SetState(int) override {}
    void OnReceive(int, const QString &, const uint8_t *, int) override {}
    void PrepareTransmit(QStringList &) override {}
    void PrepareReceive(QStringList &) override {}
    QString ComponentName() const override { return FComponentName; }

private:
    QString FComponentName;
    TNotifyEvent FOnUpdateUI;
};
