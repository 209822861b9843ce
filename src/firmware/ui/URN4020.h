/*
 * The RN4020 update window owns its download engine. It hands the engine to the shared base
 * through Engine(), and RN4020Engine() gives other code the same object.
 */
#pragma once
// The window of the Bluetooth module update (RN4020).
#include "firmware/URN4020.h"
#include "firmware/ui/UModuleForm.h"

class TFormRN4020 : public TFormModuleUpdate {
    Q_OBJECT
public:
    explicit TFormRN4020(TCommLink *link = nullptr, QWidget *parent = nullptr);
    TRN4020Engine &RN4020Engine() { return FEngine; }

protected:
    TModuleUpdateBase &Engine() override { return FEngine; }
    QString CurrentVersionText() const override;
    int Run(const TModuleImage &image) override;
    bool UpdateUnderway() override;

private:
    TRN4020Engine FEngine;
};
