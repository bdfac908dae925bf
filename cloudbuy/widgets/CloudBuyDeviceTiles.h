#pragma once
// The camera strip of the product and service-code pages. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QList>
#include <QString>

class CCloudStorageBuyScrollLeftRight;
class CUICloudStorageBuyProductsDeviceItem;

// Rebuilds the strip: its old camera tiles are deleted, then one tile per camera of the
// signed-in user's own (not shared) cameras, the preselected one first, the others in id
// order; each with its service badge from times (none without an entry, expired when the
// service ended by now, expires soon when it ends within 10 days). The first tile is checked.
// Tiles 178 wide, three shown, 15 apart. Returns the tiles in strip order.
QList<CUICloudStorageBuyProductsDeviceItem*> FillDeviceTiles(CCloudStorageBuyScrollLeftRight* strip,
                                                            const QString& preselectedId,
                                                            const CloudStorageServiceTimeMap& times);
