#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

class QPixmap;

// The signed-in screen (interface 17).
class IUIMainFrame : public IVQInterface {
public:
    enum { kInterfaceId = 17 };

    virtual void SetUserPhoto(const QPixmap& photo) = 0;
    // Closes the feedback dialog the frame holds, if any.
    virtual void CloseFeedBack() = 0;
    // The camera-information page shows the current selection again.
    virtual void UpdateDeviceInfoPanel() = 0;
    virtual void OnFeedBackResult(bool ok) = 0;
    // A camera's ID (its "did") became known: the camera-information page shows it.
    virtual void UpdateDeviceInfoItem(const QString& cameraId, const QString& did) = 0;
    // The "new" badge of the download button (remembered in Set.ini).
    virtual void SetCloudStorageDownloadNew(bool isNew) = 0;
    // The cloud-download list dialog, modal.
    virtual void ShowCloudStorageDownload() = 0;

protected:
    ~IUIMainFrame() = default;
};
