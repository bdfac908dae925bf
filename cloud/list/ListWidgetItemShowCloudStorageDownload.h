#pragma once
// One row of the cloud download list: the camera, the time window, the state with its buttons
// (open folder, cancel, retry), and the speed and progress of the running download. The row
// follows the download manager's two change signals for its own window. GUI thread.
#include "cloud/logic/CloudStorageDownloadMgr.h"

#include <QWidget>

namespace Ui {
class CListWidgetItemShowCloudStorageDownload;
}

class CListWidgetItemShowCloudStorageDownload : public QWidget {
    Q_OBJECT
public:
    explicit CListWidgetItemShowCloudStorageDownload(QWidget* parent);
    ~CListWidgetItemShowCloudStorageDownload() override;

    // Takes the record's window and shows it.
    void SetCacheInfo(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record);
    // Texts, buttons and bar of the record's state; other states change nothing.
    void UpdateDownloadState(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record);
    const STRU_CLOUDSTORAGEDOWNLOAD_KEY& GetKey() const { return m_key; }

    // "<n>B/s", "<n>KB/s" or "<n>MB/s" of bytes per second (whole units, rounded down).
    static QString SpeedText(int bytesPerSecond);

public slots:
    void slot_downloadItemCacheChagne(STRU_CLOUDSTORAGEDOWNLOAD_CACHE aoCacheInfoNew);
    void slot_downloadItemDownloadingChange(STRU_CLOUDSTORAGEDOWNLOAD_KEY aoKey,
                                            STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO aoDownloadingNew);

private slots:
    void slot_btnClickRetry();
    void slot_btnClickOpenDir();
    void slot_btnClickCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateSpeedText();
    void StartSpeedTimer();
    void StopSpeedTimer();

    Ui::CListWidgetItemShowCloudStorageDownload* ui;
    STRU_CLOUDSTORAGEDOWNLOAD_KEY m_key;
    int m_speedTimer = 0;
};
