/*
 * Connects models of separate components that do not know each other. linkListComponents hands
 * over callbacks and registers linkWindowModels as an installer for the main window; the window's
 * models are looked up only when that installer runs.
 */
#include "program/ListLinks.h"

#include "items/app/ItemsComponents.h"
#include "items/models/EditTagsModel.h"
#include "items/page/DetailModel.h"
#include "lists/app/ListComponents.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "tools/app/ToolsComponents.h"
#include "tools/backup/AutoBackupManager.h"

#include "shell/app/MainWindow.h"

#include <memory>

namespace {

void linkWindowModels(MainWindow&)
{
    MainListModel* list = ListComponents::mainListModel();
    DetailModel* detail = ItemsComponents::detailModel();
    if (!list)
        return;
    // The list is the parent and owns the tags model, so the pointer captured in the callback
    // below lives as long as the list does.
    auto* tags = new EditTagsModel(list);
    list->setTagsModel(tags, [tags] { return tags->tagPathLists(); });
    // Checked only now, because the tag editor needs the list alone.
    if (!detail)
        return;
    QObject::connect(list, &MainListModel::showDetailForItemMeta, detail, &DetailModel::handleItemSelected);
    QObject::connect(list, &MainListModel::reloadDetailFavIcon, detail, &DetailModel::reloadFavIcon);
    // With detail as context object, Qt drops this connection when detail is destroyed, so the
    // lambda cannot run on a dead pointer.
    if (SidebarModel* sidebar = ListComponents::sidebarModel())
        QObject::connect(sidebar, &SidebarModel::itemSelected, detail, [detail](KelvraEnum::SidebarSelectionType type) {
            detail->handleSidebarSelectionTypeChanged(type);
        });
}

} // namespace

void linkListComponents()
{
    SafetyBackup backup;
    // The manager is looked up at each call and not kept. Without one the answer is false, which
    // reads as "not empty".
    backup.vaultsEmpty = [] {
        AutoBackupManager* manager = ToolsComponents::autoBackupManager();
        return manager && manager->areVaultsEmpty();
    };
    backup.start = [] {
        AutoBackupManager* manager = ToolsComponents::autoBackupManager();
        return manager && manager->tryTakeBackup("erase", false);
    };
    ListComponents::setSafetyBackup(backup);
    ListComponents::setKeyfileQrModel(&ToolsComponents::keyfileQrModel);
    MainWindow::addModelInstaller(linkWindowModels);
}
