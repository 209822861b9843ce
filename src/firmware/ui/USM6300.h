/*
 * The SM6300 update window owns its download engine. It hands the engine to the shared base
 * through Engine(), and SM6300Engine() gives other code the same object.
 */
#pragma once
// The window of the LEGIC module update (SM6300).
#include "firmware/USM6300.h"
#include "firmware/ui/UModuleForm.h"

class TFormSM6300 : public TFormModuleUpdate {
    Q_OBJECT
public:
    explicit TFormSM6300(TCommLink *link = nullptr, QWidget *parent = nullptr);
    TSM6300Engine &SM6300Engine() { return FEngine; }

protected:
    TModuleUpdateBase &Engine() override { return FEngine; }
    QString CurrentVersionText() const override;
    int Run(const TModuleImage &image) override;
    bool UpdateUnderway() override;

private:
    TSM6300Engine FEngine;
};
