#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// One grid cell of the live view, reached through the live-view manager's entry of that
// view. GetChildInterface answers 1 with its state overlay (IUIVQVideoShowFailGroupItem).
class IUIVQVideoShowGroupItem : public IVQInterface {
public:
    // The cell's control panel is showing.
    virtual bool IsBottomPanelActive() = 0;
    virtual void ShowCommonTip(const QString& text, int milliseconds) = 0;

protected:
    ~IUIVQVideoShowGroupItem() = default;
};
