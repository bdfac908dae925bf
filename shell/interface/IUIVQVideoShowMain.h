#pragma once
#include "shell/interface/IVQInterface.h"

class QWidget;

// The right-hand pane of the main frame (interface 14). Pages: 0 welcome, 1 live view,
// 2 alert video, 3 cloud playback, 4 cloud-storage purchase, 5 add camera.
class IUIVQVideoShowMain : public IVQInterface {
public:
    enum { kInterfaceId = 14 };
    enum { PageWelcome = 0, PageLiveView = 1, PageAlertVideo = 2, PageCloudPlayback = 3, PageCloudBuy = 4,
           PageAddCamera = 5 };

    virtual QWidget* GetWidget() = 0;
    virtual void SetPage(int page) = 0;
    virtual int GetPage() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() = 0;

protected:
    ~IUIVQVideoShowMain() = default;
};
