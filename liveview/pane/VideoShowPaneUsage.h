#pragma once
// The usage events that the right-hand pane sends when the user leaves a page. By default they
// go to the process's analytics manager; tests install a recorder. GUI thread only.
class IVideoShowPaneUsage {
public:
    virtual ~IVideoShowPaneUsage() = default;
    // The alert page was left: the alert-watch events.
    virtual void SendAlertMsgWatch() = 0;
};

// Installs the usage (null: the analytics manager again). No ownership passes.
void SetVideoShowPaneUsage(IVideoShowPaneUsage* usage);
// Never null.
IVideoShowPaneUsage* GetVideoShowPaneUsage();
