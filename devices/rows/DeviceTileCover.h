#pragma once
// The cover picture of a device tile (a row of the device list or a tile of the group editor):
// a placeholder from the frame-image loader, then the camera's last frame, which the loader
// hands to the tile's slot_updateDeviceListItemBKImg(QString, QImage).
#include <QImage>
#include <QString>

class ILogicLoadCameraFrameImg;
class QObject;

namespace devicetile {

// The main window's frame-image loader; null when it has none.
ILogicLoadCameraFrameImg* CoverLoader();

// A camera's cover: the PIN placeholder into *cover when it needs a PIN; otherwise the frame
// placeholder, and the tile is connected to the loader's results and the last frame asked for.
void RequestCameraCover(ILogicLoadCameraFrameImg* loader, QObject* tile, const QString& cameraId, bool needPin,
                        QImage* cover);

// Stops the loader's results reaching the tile (for its destructor).
void DisconnectCover(QObject* tile);

}  // namespace devicetile
