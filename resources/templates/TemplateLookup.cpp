/*
 * Looks up a dialog or menu template by its resource id, and gives null for an id it does not
 * know.
 */
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

namespace zarvo {

// These are defined in the other template files and must be declared extern const there as well.
extern const DialogTemplate kMainDialogTemplate;
extern const DialogTemplate kLoadingDialogTemplate;
extern const DialogTemplate kBackgroundsListTemplate;
extern const DialogTemplate kAboutDialogTemplate;
extern const DialogTemplate kOptionsDialogTemplate;

namespace {

constexpr MenuTemplateItem kManageItems[] = {
    {idm::Options, u"Options"},
    {idm::Export, u"Export"},
    {idm::Clear, u"Clear"},
};

constexpr MenuTemplate kManageMenu = {idm::Manage, u"DROP", kManageItems};

} // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    // The search is linear and takes the first match, so if two templates shared an id the later
    // one could never be found.
    for (const DialogTemplate* found : {&kMainDialogTemplate, &kLoadingDialogTemplate, &kBackgroundsListTemplate,
                                        &kAboutDialogTemplate, &kOptionsDialogTemplate}) {
        if (found->id == id) {
            return found;
        }
    }
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(int id) {
    // There is only one menu, so any other id gives null.
    return id == kManageMenu.id ? &kManageMenu : nullptr;
}

} // namespace zarvo
