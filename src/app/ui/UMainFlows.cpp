/*
 * Supplies default implementations for the form's flow, FILE menu, working document and settings
 * hooks, each forwarding to the form's session or to the document and settings helpers. Install
 * fills only hooks that are still empty, so any hook set on the form beforehand is kept. Every
 * filled lambda captures this or the form by reference, so both must outlive any use of the hooks.
 */
#include "app/ui/UMainFlows.h"

#include "app/ui/UCompareDialog.h"
#include "app/ui/UMain.h"
#include "util/UGlobals.h"

TConfigSession &TMainFlows::Session()
{
    // Install must have run first; until then FForm is null.
    Q_ASSERT(FForm);
    return FForm->Session();
}

void TMainFlows::Install(TFormMain &form)
{
    FForm = &form;
    TMainHooks &h = form.Hooks;
    auto fill = [](auto &hook, auto fn) {
        if (!hook)
            hook = fn;
    };

    // ---- Flows
    fill(h.UnlockConfig, [this](bool update, bool accept_noreply) { return Session().UnlockConfig(update, accept_noreply); });
    fill(h.ReadConfiguration, [this] { Session().ReadConfiguration(); });
    fill(h.SendConfiguration, [this] { Session().SendConfiguration(); });
    fill(h.ResetConfigPassword, [this] { Session().ResetConfigPassword(); });
    fill(h.ResetToFactory, [this] { return Session().ResetToFactory(); });
    fill(h.FlowRunning, [this] { return Session().Busy(); });

    // ---- FILE menu
    fill(h.FileNew, [this] { FileNew(Session()); });
    fill(h.FileOpen, [this] { FileOpen(Session()); });
    fill(h.FileSave, [this] { FileSave(Session()); });
    fill(h.FileSaveAs, [this] { FileSaveAs(Session()); });
    fill(h.CompareWithReader, [&form] { CompareWindowWithReader(form); });

    // ---- Working document, command-line document, settings
    fill(h.LoadWorkingDocument, [this] { LoadDocument(Session(), DefaultDocumentName(), TDocumentSource::Resumed); });
    fill(h.SaveWorkingDocument, [this] { SaveDocument(Session(), DefaultDocumentName(), TUnreadableFile::KeepAside); });
    fill(h.LoadDocument, [this](const QString &path) { LoadDocument(Session(), path); });
    fill(h.LoadSettings, [&form] {
        // The form's switch is stored first, so a value that LoadSettings leaves untouched is
        // still the form's own when it is handed back.
        TAppSettings &s = AppSettings();
        s.AutoUpdateCheck = form.AutoUpdateCheck();
        s.LoadSettings(SettingsFileName());
        form.SetAutoUpdateCheck(s.AutoUpdateCheck);
    });
    fill(h.SaveSettings, [&form] {
        TAppSettings &s = AppSettings();
        s.AutoUpdateCheck = form.AutoUpdateCheck();
        s.SaveSettings(SettingsFileName());
    });
}
