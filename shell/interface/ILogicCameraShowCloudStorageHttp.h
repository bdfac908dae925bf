#pragma once
// The cloud-video requests (interface 20): a camera's service state, its recorded days, the
// playlist addresses of a time window, the deletion of a time window, and the fetching and
// parsing of the playlists. Results go to the cloud playback logic (interface 19) while the
// right-hand pane shows cloud playback. GUI thread.
#include "shell/interface/CloudStorageTypes.h"
#include "shell/interface/IVQInterface.h"

class ILogicCloudStorageImage;

class ILogicCameraShowCloudStorageHttp : public IVQInterface {
public:
    enum { kInterfaceId = 20 };

    virtual void SendV5CloudStats(QString uid) = 0;
    // The recorded days from local midnight daysBack days ago up to now.
    virtual void SendV5CloudVideosQuickview(QString uid, int daysBack) = 0;
    // The playlist addresses of [start, end] (an end in the future is sent as now). purpose 0
    // and 1 answer the playback logic, 2 and 3 the download manager; the two ints and the uint
    // come back unchanged with the result.
    virtual void SendV5CloudVideos(QString uid, QDateTime start, QDateTime end, QString pinCode, int purpose,
                                   int value1, int value2, uint value3) = 0;
    // Fetches and parses the playlists in order and delivers them together; a new call
    // supersedes a running one. An empty list only clears the stored results.
    virtual void SetDownloadSegments(QString uid, QVector<QString> urls) = 0;
    virtual void SendDeleteV5CloudVideos(QString uid, QDateTime start, QDateTime end, uint tag) = 0;
    // The cloud-image store, or null.
    virtual ILogicCloudStorageImage* GetCloudStorageImage() = 0;

protected:
    ~ILogicCameraShowCloudStorageHttp() = default;
};
