/*
 * Runs the export. It checks that the settings key can be opened, asks for a .reg path, then
 * writes the settings tree and, when asked, the run-at-login value through one RegExportWriter,
 * and reports the outcome. The file's form is settled by dry runs of both parts before anything is
 * written, so the appended value never needs a form the file lacks.
 */
#include "export/ExportCommand.h"

#include "common/Product.h"
#include "export/RegExportWriter.h"
#include "platform/UserInterface.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

namespace zarvo {

namespace {

constexpr char16_t Header[] =
    u"Windows Registry Editor Version 5.00\n;;Registry Settings by " ZARVO_PRODUCT_NAME " v" ZARVO_PRODUCT_VERSION "\n";
constexpr char16_t AppendHeader[] = u"Windows Registry Editor Version 5.00\n\n";

} // namespace

bool ExportCommand::WriteSettingsFile(Registry& registry, UserInterface& ui, WStringView file, bool withRunValue,
                                      bool reportCreateFailure) {
    // Both parts of the file share one form, chosen before the first byte.
    RegExportWriter writer(registry, ui);
    writer.SetReportsCreateFailure(reportCreateFailure);
    // Eight-bit unless either part needs UTF-16: the tree's dry run decides first, and the run
    // value can only raise it.
    RegFileEncoding form = writer.FormForKeyTree(hkey::CurrentUser, keys::Settings);
    if (withRunValue &&
        writer.FormForSingleValue(hkey::CurrentUser, keys::Run, keys::RunValue) == RegFileEncoding::Utf16) {
        form = RegFileEncoding::Utf16;
    }
    writer.SetForm(form);

    bool exported = writer.WriteKeyTree(hkey::CurrentUser, keys::Settings, file, false, Header);
    // The value is appended only after the whole tree reached the file.
    if (exported && withRunValue) {
        exported = writer.WriteSingleValue(hkey::CurrentUser, keys::Run, keys::RunValue, file, true, AppendHeader);
    }
    return exported;
}

void ExportCommand::Run(DialogWindow* owner, bool runOnLogin) {
    // Held open for the whole export, as the settings key the user sees.
    RegistryKey settings(registry_);
    // A key that cannot be opened is taken as settings not yet saved.
    if (settings.Open(hkey::CurrentUser, keys::Settings, access::Read | access::Write) != regerr::Success) {
        ui_.ShowMessage(owner, u"Please save your options first.", texts::Caption, mb::IconWarning);
        return;
    }

    SaveFileRequest request;
    request.filterName = u"Registration Files (*.reg)";
    request.filterPattern = u"*.reg";
    request.defaultExtension = u"reg";
    request.initialName = CompactName;
    request.overwritePrompt = true;
    const auto path = ui_.AskSaveFile(owner, request);
    if (!path) {
        return;
    }

    // With reportCreateFailure set, a file that cannot be created brings its own box and then this
    // error box as well.
    if (WriteSettingsFile(registry_, ui_, *path, runOnLogin, true)) {
        ui_.ShowMessage(owner, u"Settings exported successfully!", texts::Caption, mb::IconInformation);
    } else {
        ui_.ShowMessage(owner, u"Error while exporting the settings!", texts::Caption, mb::IconError);
    }
    settings.Close();
}

} // namespace zarvo
