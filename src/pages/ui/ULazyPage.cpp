#include "pages/ui/ULazyPage.h"

#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"
#include "pages/ui/UConfigFrame.h"
#include "pages/ui/UPageFrames.h"

#include <typeinfo>

TLazyPage::TLazyPage(const TPageInfo &info)
    : FCategory(info.Category), FHeadless(std::make_unique<THeadlessPage>(CreatePageModel(info)))
{
}

// The frame belongs to its parent widget and goes with it; it must not call back into a page
// that is gone.
TLazyPage::~TLazyPage()
{
    if (FFrame)
        FFrame->SetOnUpdateUI({});
}

TNotifyEvent TLazyPage::FrameHandler()
{
    // The window knows the category's page, not the frame: the frame reports as the page.
    if (!FOnUpdateUI)
        return {};
    return [this](IMyFrame *) {
        if (FOnUpdateUI)
            FOnUpdateUI(this);
    };
}

IMyFrame &TLazyPage::Current() const
{
    if (FHeadless)
        return *FHeadless;
    return *FFrame;
}

const TConfigModel &TLazyPage::Model() const
{
    if (FHeadless)
        return FHeadless->Model();
    return FFrame->Model();
}

TConfigFrame *TLazyPage::Build(QWidget *parent)
{
    if (!FHeadless)
        return FFrame;
    TConfigFrame *frame = CreatePageFrame(FCategory, parent);
    if (!frame)
        return nullptr;
    std::unique_ptr<TConfigModel> model = FHeadless->ReplaceModel(nullptr);
    // A frame only works on a model of its own page; one of another kind would be read
    // through the wrong field table. The frame then keeps its fresh model, which is wrong
    // too, so this is a programming error that shows at once in every test of the page.
    Q_ASSERT(typeid(*model) == typeid(frame->Model()));
    frame->ReplaceModel(std::move(model));
    FHeadless.reset();
    FFrame = frame;
    // The controls show what the model holds. Filling them is not an edit: the change
    // handler comes only afterwards.
    frame->Config2Controls();
    frame->SetOnUpdateUI(FrameHandler());
    return frame;
}

void TLazyPage::SetOnUpdateUI(TNotifyEvent handler)
{
    FOnUpdateUI = std::move(handler);
    if (FFrame)
        FFrame->SetOnUpdateUI(FrameHandler());
}

void TLazyPage::InitConfig(bool force) { Current().InitConfig(force); }

// Without controls there is nothing to fill; the frame's refresh on filling is no edit either.
void TLazyPage::Config2Controls() { Current().Config2Controls(); }

void TLazyPage::Controls2Config() { Current().Controls2Config(); }

void TLazyPage::SaveConfig(TMemIniFile &F) { Current().SaveConfig(F); }

void TLazyPage::LoadConfig(TMemIniFile &F) { Current().LoadConfig(F); }

QString TLazyPage::GetReportUse() { return Current().GetReportUse(); }

int TLazyPage::GetState() { return Current().GetState(); }

void TLazyPage::SetState(int state)
{
    Current().SetState(state);
    // Switching the page on or off from its state icon is an edit, with or without a frame:
    // the frame says so through its refresh, the headless page is told nothing, so it is said here.
    if (FHeadless && (state == 128 || state == 129) && Model().HasSwitch() && FOnUpdateUI)
        FOnUpdateUI(this);
}

void TLazyPage::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    Current().OnReceive(cmd, args, buf, buflen);
}

void TLazyPage::PrepareTransmit(QStringList &commands) { Current().PrepareTransmit(commands); }

void TLazyPage::PrepareReceive(QStringList &commands) { Current().PrepareReceive(commands); }

QString TLazyPage::ComponentName() const { return Current().ComponentName(); }

QList<TInvalidField> TLazyPage::CheckConfig(const TMemIniFile &F) { return Current().CheckConfig(F); }

QList<TInvalidField> TLazyPage::InvalidFields() { return Current().InvalidFields(); }

const TConfigModel *TLazyPage::PageConfig() const { return Current().PageConfig(); }

void TLazyPage::TakeConfig(const TConfigModel &config) { Current().TakeConfig(config); }
