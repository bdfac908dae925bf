#pragma once
// The camera strip of the product and service-code pages. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QList>
#include <QString>

#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"

class CCloudStorageBuyScrollLeftRight;

// Rebuilds the strip: its old camera tiles are deleted, then one tile per camera of the
// signed-in user's own (not shared) cameras, the preselected one first, the others in id
// order; each with its service badge from times (none without an entry, expired when the
// service ended by now, expires soon when it ends within 10 days). The first tile is checked.
// Tiles 178 wide, three shown, 15 apart; each tile's press goes to onPress of receiver.
// Returns the first tile (the selected one), null when there is none.
template <class Receiver>
CUICloudStorageBuyProductsDeviceItem* FillDeviceTiles(CCloudStorageBuyScrollLeftRight* strip,
                                                      const QString& preselectedId,
                                                      const CloudStorageServiceTimeMap& times, Receiver* receiver,
                                                      void (Receiver::*onPress)());
QList<CUICloudStorageBuyProductsDeviceItem*> FillDeviceTiles(CCloudStorageBuyScrollLeftRight* strip,
                                                            const QString& preselectedId,
                                                            const CloudStorageServiceTimeMap& times);

template <class Receiver>
CUICloudStorageBuyProductsDeviceItem* FillDeviceTiles(CCloudStorageBuyScrollLeftRight* strip,
                                                      const QString& preselectedId,
                                                      const CloudStorageServiceTimeMap& times, Receiver* receiver,
                                                      void (Receiver::*onPress)()) {
    const QList<CUICloudStorageBuyProductsDeviceItem*> tiles = FillDeviceTiles(strip, preselectedId, times);
    for (CUICloudStorageBuyProductsDeviceItem* tile : tiles)
        QObject::connect(tile, &CUICloudStorageBuyProductsDeviceItem::signal_btnClick, receiver, onPress);
    return tiles.isEmpty() ? nullptr : tiles.first();
}
