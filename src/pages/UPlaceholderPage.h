#pragma once
// The model of a configuration page the tool does not have yet. It passes through what is not
// its to decide: a page that owns bits of the shared 13.56 MHz byte reads that byte with the
// others and writes back exactly its own share of it, as read (or as the page's default), so a
// send never switches off a technology on the reader that the tool cannot show. Its document
// section holds that share under the page's own key; everything else of the section is kept by
// the document as it stands.
#include "pages/UConfigModel.h"

struct TPageInfo;

class TPlaceholderConfig : public TSharedHFModel {
public:
    explicit TPlaceholderConfig(const TPageInfo &info);

    QString ComponentName() const override { return FSection; }
    QString Caption() const override { return FCaption; }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TPlaceholderConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    // Defaults, saving and loading come from the declared field.
    void Normalize() override { NormalizeSharedHF(); }
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    // Whether the page takes part in the shared byte for the connected reader.
    bool SharesHF() const;

    QString FSection;
    QString FCaption;
    uint8_t FDefaultHF;
    bool FOnlyZenta;
};
