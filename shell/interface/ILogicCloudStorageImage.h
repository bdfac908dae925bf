#pragma once
#include <QtGlobal>

// The cloud-image store, handed out by the cloud-storage request logic (no number of its own).
class ILogicCloudStorageImage {
public:
    virtual void SetCurrentUser(qint64 userId) = 0;

protected:
    ~ILogicCloudStorageImage() = default;
};
