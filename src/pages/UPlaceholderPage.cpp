#include "pages/UPlaceholderPage.h"

#include "pages/UPageRegistry.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

TPlaceholderConfig::TPlaceholderConfig(const TPageInfo &info)
    : TSharedHFModel(info.SharedHFBits), FSection(info.Section), FCaption(info.Caption),
      FDefaultHF(info.DefaultHFBits), FOnlyZenta(info.SharedHFOnlyZenta)
{
    InitConfig(true);
}

QList<TFieldSpec> TPlaceholderConfig::Fields() const
{
    if (!OwnHFBits())
        return {};
    return {TFieldSpec::Number(&TPlaceholderConfig::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"),
                               QStringLiteral("13.56 MHz enable byte"), FDefaultHF)};
}

bool TPlaceholderConfig::SharesHF() const
{
    return OwnHFBits() && (!FOnlyZenta || IsZentaModel(ReaderType));
}

void TPlaceholderConfig::PrepareTransmit(QStringList &commands) const
{
    if (SharesHF())
        AppendSharedHFWrite(commands, _EnableFlagsHF & OwnHFBits());
}

void TPlaceholderConfig::PrepareReceive(QStringList &commands) const
{
    if (SharesHF())
        AppendSharedHFRead(commands);
}

void TPlaceholderConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (OwnHFBits())
        ReceiveSharedHF(cmd, buf, buflen);
}
