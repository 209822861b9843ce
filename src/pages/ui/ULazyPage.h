#pragma once
// A configuration category whose frame is built the first time the category is shown. The
// page's model exists from the start, so the flows, the documents and the state icons have
// it; until the frame exists a headless page over the model answers for it, exactly as the
// command-line tool's pages do (the model is the truth then). The frame, once built, takes
// that model over with everything it holds and answers from then on.
#include "pages/UMyFrame.h"

#include <QPointer>
#include <memory>

class QWidget;
class TConfigFrame;
class TConfigModel;
class THeadlessPage;
struct TPageInfo;

class TLazyPage : public IMyFrame {
public:
    explicit TLazyPage(const TPageInfo &info);
    ~TLazyPage() override;
    TLazyPage(const TLazyPage &) = delete;
    TLazyPage &operator=(const TLazyPage &) = delete;

    int Category() const { return FCategory; }
    bool Built() const { return !FHeadless; }
    // The frame, or null while it is not built.
    TConfigFrame *Frame() const { return FFrame; }
    // Builds the frame (once) under `parent`, over the model as it stands, shows the fields
    // in it and hands it the change handler; returns the frame.
    TConfigFrame *Build(QWidget *parent = nullptr);
    // The page's model, built or not.
    const TConfigModel &Model() const;

    void SetOnUpdateUI(TNotifyEvent handler) override;
    TNotifyEvent GetOnUpdateUI() const override { return FOnUpdateUI; }
    void InitConfig(bool force) override;
    void Config2Controls() override;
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
    QList<TInvalidField> CheckConfig(const TMemIniFile &F) override;
    QList<TInvalidField> InvalidFields() override;
    const TConfigModel *PageConfig() const override;
    void TakeConfig(const TConfigModel &config) override;

private:
    IMyFrame &Current() const;
    TNotifyEvent FrameHandler();

    int FCategory;
    std::unique_ptr<THeadlessPage> FHeadless; // until the frame is built
    QPointer<TConfigFrame> FFrame;             // owned by its parent widget
    TNotifyEvent FOnUpdateUI;
};
