#pragma once
// What the update checker needs of the main window: whether a second copy may bring it to
// the front, the "new version" mark, and closing it. The main window implements it.
class IUpdateHost {
public:
    virtual void SetActivateEnable(bool enable) = 0;
    virtual void SetHasNewVersion(bool hasNewVersion) = 0;
    // Asks the window to close through its normal close handling.
    virtual void CloseMainWindow() = 0;

protected:
    ~IUpdateHost() = default;
};
