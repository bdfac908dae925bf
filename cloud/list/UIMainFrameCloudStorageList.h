#pragma once
// The cloud camera list of the main frame's left column (interface 21): one tile per camera
// that the cloud lists for cloud storage and that has a service record, a button to the
// purchase page and a link to the service description. A tile click starts cloud playback of
// its camera in the right-hand pane. Pages: loading (animated dots), failed, tiles, empty.
// GUI thread.
#include "shell/interface/IUICloudStorageList.h"
#include "services/session/DeviceInfo.h"

#include <QList>
#include <QWidget>

namespace Ui {
class CUIMainFrameCloudStorageList;
}
class CUIMainFrameCloudStorageListItemShow;
class QSpacerItem;

class CUIMainFrameCloudStorageList : public QWidget, public IUICloudStorageList {
    Q_OBJECT
public:
    enum { StateLoading = 0, StateLoadFailed = 1, StateTiles = 2, StateEmpty = 3 };

    explicit CUIMainFrameCloudStorageList(QWidget* parent);
    ~CUIMainFrameCloudStorageList() override;

    void RequestCloudDeviceList() override;
    void OnCloudDeviceListResult(bool ok, const QList<STRU_DEVICE_INFO>& devices) override;
    void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times) override;
    void SelectCloudStorageItem(const QString& deviceId) override;
    void ClearSelectedItem() override;
    void RefreshIfVisible(const QString& deviceId) override;

    // The tiles in list order.
    QList<CUIMainFrameCloudStorageListItemShow*> Tiles() const;

private slots:
    void slot_btnClickRefresh();
    void slot_btnClickBuyMore();
    void slot_btnClickDetail();
    void slot_btnClickItem();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetPageState(int state);
    void BuildCloudTiles(const CloudStorageServiceTimeMap& times);
    void ClearCloudTiles();
    void SetSelectedTile(CUIMainFrameCloudStorageListItemShow* tile);
    void ShowDots();

    Ui::CUIMainFrameCloudStorageList* ui;
    int m_loadingTimer = 0;
    int m_dotPhase = 0;
    CUIMainFrameCloudStorageListItemShow* m_selected = nullptr;
    QList<STRU_DEVICE_INFO> m_devices;
    QSpacerItem* m_bottomSpacer = nullptr;
};
