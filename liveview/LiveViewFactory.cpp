/*
 * Builds the live view's widgets for the camera-show manager through ICameraShowViewFactory: the
 * single-camera page, grid cells and cell logic. InstallLiveViewFactory hands the manager one
 * function-static instance, which is built on the first call and lives until exit. SetShowItem
 * passes the manager's entry to each of its three objects whose type is one of the types made
 * here, and it skips null or foreign ones.
 */
#include "liveview/LiveViewFactory.h"

#include "camera/showlogic/CameraShowLogicGroupItem.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/CameraShowViewFactory.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "liveview/single/CameraShowOne.h"

namespace {

class CLiveViewFactory : public ICameraShowViewFactory {
public:
    IUIVQVideoShowOne* CreateShowOne(QWidget* parent, QWidget** widget) override {
        auto* page = new CCameraShowOne(parent);
        // The page is returned twice, as the interface and optionally as a plain widget through
        // the out pointer; a null out pointer is allowed.
        if (widget) *widget = page;
        return page;
    }
    IUIVQVideoShowGroupItem* CreateGroupItem(QWidget* parent) override { return new CCameraShowGroupItem(parent); }
    ILogicCameraShowGroupItem* CreateGroupItemLogic() override { return new CCameraShowLogicGroupItem; }
    // The views and the cells' logic made here keep the entry that ties them together.
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        if (auto* page = dynamic_cast<CCameraShowOne*>(item.pShowOne)) page->SetCameraShowParam(item);
        if (auto* cell = dynamic_cast<CCameraShowGroupItem*>(item.pShowGroupItem)) cell->SetCameraShowParam(item);
        if (auto* logic = dynamic_cast<CCameraShowLogicGroupItem*>(item.pLogicGroupItem)) logic->SetShowItem(item);
    }
};

}  // namespace

void InstallLiveViewFactory() {
    static CLiveViewFactory factory;
    // Repeated calls register the same pointer again.
    SetCameraShowViewFactory(&factory);
}
