#pragma once
// A configuration page that writes down every call the main window makes, with an on/off
// switch like the real pages have. Lets the tests see the order in which the window drives
// its pages.
#include "app/ui/UMain.h"
#include "pages/UMyFrame.h"

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QStringList>

class TFakePage : public QFrame, public IMyFrame {
public:
    TFakePage(const QString &name, QStringList *log, int state) : FName(name), FLog(log), FState(state) {}

    void SetOnUpdateUI(TNotifyEvent handler) override { FOnUpdateUI = std::move(handler); }
    TNotifyEvent GetOnUpdateUI() const override { return FOnUpdateUI; }
    void InitConfig(bool force) override { note(force ? QStringLiteral("InitConfig(true)") : QStringLiteral("InitConfig(false)")); }
    void Config2Controls() override
    {
        note(QStringLiteral("Config2Controls"));
        if (FOnUpdateUI)
            FOnUpdateUI(this);
    }
    void Controls2Config() override { note(QStringLiteral("Controls2Config")); }
    void SaveConfig(TMemIniFile &) override { note(QStringLiteral("SaveConfig")); }
    void LoadConfig(TMemIniFile &) override { note(QStringLiteral("LoadConfig")); }
    QString GetReportUse() override { return QString(); }
    int GetState() override { return FState; }
    void SetState(int state) override
    {
        note(QStringLiteral("SetState(%1)").arg(state));
        if (FState < 0)
            return;
        if (state == 128 || state == 129) {
            FState = state - 128;
            Config2Controls();
        }
    }
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen) override
    {
        QString bytes;
        for (int i = 0; i < buflen; ++i)
            bytes += QString::asprintf("%02X", buf[i]);
        note(QStringLiteral("OnReceive(%1,%2,%3,%4)").arg(cmd, 0, 16).arg(args, bytes).arg(buflen));
    }
    void PrepareTransmit(QStringList &) override {}
    void PrepareReceive(QStringList &) override {}
    QString ComponentName() const override { return FName; }

    int State() const { return FState; }

private:
    void note(const QString &what)
    {
        if (FLog)
            FLog->append(FName + QLatin1Char(':') + what);
    }

    QString FName;
    QStringList *FLog;
    int FState;
    TNotifyEvent FOnUpdateUI;
};

// The main window with fake pages in chosen categories (the others as the tool makes them).
class TTestFormMain : public TFormMain {
public:
    // category -> initial state (-1 = no switch)
    QHash<int, int> fakeStates;
    QHash<int, TFakePage *> fakes;
    QStringList log;

    // The pages log into `log`: the base's last save must run while it still exists (a test
    // that stops early would otherwise have it write into freed memory).
    ~TTestFormMain() override { FormDestroy(); }

protected:
    TCategoryContent CreateCategoryContent(int index) override
    {
        if (fakeStates.contains(index)) {
            auto *p = new TFakePage(QStringLiteral("p%1").arg(index), &log, fakeStates.value(index));
            fakes.insert(index, p);
            return TCategoryContent{p, p, false};
        }
        return TFormMain::CreateCategoryContent(index);
    }
};
