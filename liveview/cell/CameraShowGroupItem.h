#pragma once
// One cell of the camera-group grid: a 40-pixel top bar (camera name, time of the last picture
// with "live", a status badge) above either the video or the state overlay. Hovering shows the
// cell's toolbar along its bottom edge; a press selects the cell; a double click shows it alone
// over the grid or back. The live-view manager creates it (parent: the grid area) and its logic
// drives it through IUIVQVideoShowGroupItem.
//
// GUI thread only, except ShowVideoFrame, which the decode thread calls under the live-view
// manager's lock; it only hands the frame to the video widget, which copies it.

#include "liveview/page/GroupCellSelection.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowGroupItem.h"

#include <QImage>
#include <QWidget>
#include <memory>

class CCameraShowGroupItemBottomPanel;
class CUICameraShowWidget;
class CUICameraVideoShowCommonTip;
class CVideoShowFailWidgetGroupItem;

namespace Ui {
class CCameraShowGroupItem;
}

class CCameraShowGroupItem : public QWidget, public IUIVQVideoShowGroupItem, public ICameraShowGroupCellSelection {
    Q_OBJECT
public:
    explicit CCameraShowGroupItem(QWidget* parent = nullptr);
    ~CCameraShowGroupItem() override;

    // The manager's entry of this cell, right after creation; the overlay gets its own copy.
    void SetCameraShowParam(const STRU_CAMERASHOW_ITEM& item);

    // IVQInterface: child 1 is the state overlay (IUIVQVideoShowFailGroupItem).
    IVQInterface* GetChildInterface(int child) override;

    // IUIVQVideoShowGroupItem
    void Release() override;
    QWidget* GetWidget() override { return this; }
    void SetShowState(const STRU_CAMERASHOW_STATE& state) override;
    void SaveLastFrame() override;
    void UpdatePopupGeometry() override { PlacePopups(); }
    void ToggleCameraInfoText() override;
    void SetFullScreenState(bool maximised) override;
    void SetPTZDirectionDown(int key, bool pressed) override;
    bool IsBottomPanelActive() override { return IsPTZMoving(); }
    void ShowCommonTip(const QString& text, int milliseconds) override;
    void ShowVideoFrame(const uchar* i420, uint length, int width, int height) override;
    void ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height, const I420Layout& layout,
                              std::shared_ptr<const void> keeper) override;
    void SetCameraInfo(const STRU_DEVICE_INFO& device) override;
    void SetPlayButtonState(bool playing) override;
    void SetListenButtonState(bool listening) override;
    void ShowConnectProgress(int percent) override;
    void ShowTip(int style, const QString& text) override;
    void SetControlsEnabled(bool on) override;
    void SetPlayButtonsEnabled(bool on) override;
    void SetAudioButtonsEnabled(bool on) override;
    void SetBitRate(int kbPerSecond) override;
    void UpdateTimeLabel(bool show, const QDateTime& time) override;
    void SetCameraInfoText(const QString& linkType, const QString& engineId, const QString& p2pKind) override;

    void PlacePopups();
    bool IsPTZMoving() const;
    // The grid's selection moved to (selected true) or away from this cell; focus: the cell
    // takes the keyboard focus. Called by the live-view page.
    Q_INVOKABLE void SetSelected(bool selected, bool focus);
    // The live-view page moves its selection frame onto or away from this cell.
    void OnGroupCellSelected(bool selected, bool focus) override { SetSelected(selected, focus); }

    // For the page and tests.
    CVideoShowFailWidgetGroupItem* Overlay() const;
    CCameraShowGroupItemBottomPanel* BottomPanel() const { return m_pBottomPanel; }
    CUICameraVideoShowCommonTip* CommonTip() const { return m_pCommonTip; }
    CUICameraShowWidget* VideoWidget() const;
    bool IsMaximized() const { return m_bMaximized; }

public slots:
    void slot_videoshowDoubleClick();
    void slot_mouseleaveBottomPanel();
    void slot_DestoryUICommonTip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString DeviceId() const { return m_stItem.DeviceId(); }
    void PlaceOverlay();

    CUICameraVideoShowCommonTip* m_pCommonTip = nullptr;
    CCameraShowGroupItemBottomPanel* m_pBottomPanel = nullptr;
    STRU_CAMERASHOW_ITEM m_stItem;
    bool m_bMaximized = false;
    bool m_bPlaying = true;
    bool m_bListening = false;
    bool m_bControlsEnabled = false;
    bool m_bPlayButtonsEnabled = false;

    // The form (CameraShowGroupItem.ui).
    std::unique_ptr<Ui::CCameraShowGroupItem> ui;
};
