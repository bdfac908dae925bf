#pragma once
// The web-picture cache (interface 24): pictures downloaded by URL, kept as files across runs.
// Results arrive by the cache's signal "signal_WebImageDownloadResult(bool,QString,QImage)",
// connected by name. GUI thread.
#include "shell/interface/IVQInterface.h"

#include <QString>

class QObject;

class ILogicWebImageCache : public IVQInterface {
public:
    enum { kInterfaceId = 24 };

    // True with *file set when the URL's picture is stored and its file exists. An entry whose
    // file is gone is forgotten unless a download of it runs.
    virtual bool GetCachedImagePath(const QString& url, QString* file) = 0;
    virtual bool IsDownloading(const QString& url) = 0;
    // Connects (or disconnects) the result signal to receiver's slot, given as its signature
    // text with the slot prefix, e.g. "1slot_WebImageDownloadResult(bool,QString,QImage)".
    virtual void ConnectWebImageDownloadResult(QObject* receiver, const QString& slot, bool connect) = 0;
    virtual void DownloadWebImage(const QString& url) = 0;

protected:
    ~ILogicWebImageCache() = default;
};
