#pragma once
#include "shell/interface/IVQInterface.h"

#include <QtGlobal>

// The loader of the cameras' last pictures (interface 10).
class ILogicLoadCameraFrameImg : public IVQInterface {
public:
    enum { kInterfaceId = 10 };

    virtual void Reload(qint64 userId) = 0;

protected:
    ~ILogicLoadCameraFrameImg() = default;
};
