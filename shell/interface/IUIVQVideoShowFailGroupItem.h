#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The state overlay of one grid cell, reached as child 1 of that cell.
class IUIVQVideoShowFailGroupItem : public IVQInterface {
public:
    // Gives the cell's PIN boxes the focus and clears them, once its PIN page exists.
    virtual void FocusPinInput() = 0;
    // The cloud's answer to the PIN check of this cell's camera.
    virtual void OnCheckPinCodeResult(bool httpOk, bool matched, int error) = 0;
    // The PIN last completed in this cell's boxes.
    virtual QString GetPinCode() = 0;
    // The text of the not-supported page.
    virtual void SetStateText(QString text) = 0;

protected:
    ~IUIVQVideoShowFailGroupItem() = default;
};
