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

void ExportCommand::Run(DialogWindow* owner, bool runOnLogin) {
    // Held open for the whole export, as the settings key the user sees.
    RegistryKey settings(registry_);
    if (settings.Open(hkey::CurrentUser, keys::Settings, access::Read | access::Write) != regerr::Success) {
        ui_.ShowMessage(owner, u"Please save your options first.", texts::Caption, mb::IconWarning);
        return;
    }

    SaveFileRequest request;
    request.filterName = u"Registration Files (*.reg)";
    request.filterPattern = u"*.reg";
    request.defaultExtension = u"reg";
    request.initialName = u"ZarvoDesktop";
    request.overwritePrompt = true;
    const auto path = ui_.AskSaveFile(owner, request);
    if (!path) {
        return;
    }

    // Both parts of the file share one form, chosen before the first byte.
    RegExportWriter writer(registry_, ui_);
    RegFileEncoding form = writer.FormForKeyTree(hkey::CurrentUser, keys::Settings);
    if (runOnLogin &&
        writer.FormForSingleValue(hkey::CurrentUser, keys::Run, keys::RunValue) == RegFileEncoding::Utf16) {
        form = RegFileEncoding::Utf16;
    }
    writer.SetForm(form);

    bool exported = writer.WriteKeyTree(hkey::CurrentUser, keys::Settings, *path, false, Header);
    if (exported && runOnLogin) {
        exported = writer.WriteSingleValue(hkey::CurrentUser, keys::Run, keys::RunValue, *path, true, AppendHeader);
    }
    if (exported) {
        ui_.ShowMessage(owner, u"Settings exported successfully!", texts::Caption, mb::IconInformation);
    } else {
        ui_.ShowMessage(owner, u"Error while exporting the settings!", texts::Caption, mb::IconError);
    }
    settings.Close();
}

} // namespace zarvo
