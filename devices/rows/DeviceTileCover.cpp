/*
 * Gets a device tile's cover from the main window's frame-image loader. A camera that needs a PIN
 * gets only a placeholder. Any other camera gets a placeholder first, then its last frame through
 * a slot that DisconnectCover unhooks again.
 */
#include "devices/rows/DeviceTileCover.h"

#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

namespace devicetile {

namespace {
// Written in the form Qt's SLOT macro gives, so the loader can connect and disconnect the tile's
// slot by name.
const char* const kCoverSlot = "1slot_updateDeviceListItemBKImg(QString,QImage)";
}  // namespace

ILogicLoadCameraFrameImg* CoverLoader() { return QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()); }

void RequestCameraCover(ILogicLoadCameraFrameImg* loader, QObject* tile, const QString& cameraId, bool needPin,
                        QImage* cover) {
    if (needPin) {
        *cover = loader->MakeFrameImage(4);
        return;
    }
    *cover = loader->MakeFrameImage(2);  // before asking: a frame at hand may come back at once
    loader->ConnectFrameImageResult(2, tile, kCoverSlot);
    loader->RequestFrameImage(2, cameraId);
}

void DisconnectCover(QObject* tile) {
    if (ILogicLoadCameraFrameImg* loader = CoverLoader()) loader->DisconnectFrameImageResult(2, tile, kCoverSlot);
}

}  // namespace devicetile
