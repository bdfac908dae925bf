/*
 * Builds the camera tiles of a paging strip. It clears the strip's old tiles and collects the
 * category-0 cameras of the user's device map, with the preselected one first. It gives each tile
 * a service badge from the service-time map and hands the list to the strip; the header's template
 * then connects each tile's press.
 */
#include "cloudbuy/widgets/CloudBuyDeviceTiles.h"

#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"

QList<CUICloudStorageBuyProductsDeviceItem*> FillDeviceTiles(CCloudStorageBuyScrollLeftRight* strip,
                                                            const QString& preselectedId,
                                                            const CloudStorageServiceTimeMap& times) {
    QWidget* content = strip->GetContentWidget();
    // Deleting the old tiles also takes them out of the content widget's layout before SetItems
    // adds the new ones.
    for (auto* tile : content->findChildren<CUICloudStorageBuyProductsDeviceItem*>(QString(), Qt::FindDirectChildrenOnly))
        delete tile;

    QList<const STRU_DEVICE_INFO*> cameras;
    const DeviceInfoMap* devices = CVQUserInfoMgr::GetInstance()->GetDeviceMap();
    // An id that matches no category-0 camera adds nothing here, and the loop below still leaves
    // that id out.
    if (!preselectedId.isEmpty()) {
        for (const auto& entry : *devices) {
            if (entry.second.category == 0 && entry.second.uid == preselectedId) {
                cameras << &entry.second;
                break;
            }
        }
    }
    for (const auto& entry : *devices)
        if (entry.second.category == 0 && entry.second.uid != preselectedId) cameras << &entry.second;

    const QDateTime now = QDateTime::currentDateTime();
    QList<CUICloudStorageBuyProductsDeviceItem*> tiles;
    QList<QWidget*> widgets;
    for (const STRU_DEVICE_INFO* camera : cameras) {
        auto* tile = new CUICloudStorageBuyProductsDeviceItem(content);
        tile->SetDeviceInfo(*camera);
        int state = CUICloudStorageBuyProductsDeviceItem::ServiceNone;
        auto service = times.find(camera->uid);
        if (service != times.end()) {
            // Example: an end 5 days from now lies before now plus 10 days, so the badge is
            // expires soon; an end exactly now counts as expired.
            if (service->second.end <= now)
                state = CUICloudStorageBuyProductsDeviceItem::ServiceExpired;
            else if (service->second.end < now.addDays(10))
                state = CUICloudStorageBuyProductsDeviceItem::ServiceExpiresSoon;
        }
        tile->SetServiceState(state);
        if (tiles.isEmpty()) tile->SetChecked(true);
        tiles << tile;
        widgets << tile;
    }
    // 3*178 + 2*15 makes the strip's visible area 564 wide.
    strip->SetItems(178, 3, 15, widgets);
    return tiles;
}
