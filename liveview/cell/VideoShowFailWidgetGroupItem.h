#pragma once
// The state overlay of one grid cell: shown in place of the cell's video whenever the camera
// is not playing. It creates the five small status pages (connecting, connection failed, not
// supported, PIN entry, paused) one by one the first time each is needed and shows one at a
// time; behind them it paints a background picture scaled to the whole widget. A press on it
// selects its cell. The PIN accepted in this cell stays here (GetPinCode) and unlocks only this
// cell's camera.

#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowFailGroupItem.h"

#include <QImage>
#include <QWidget>

class CPinCodePageController;
class QVBoxLayout;

class CVideoShowFailWidgetGroupItem : public QWidget, public IUIVQVideoShowFailGroupItem {
    Q_OBJECT
public:
    enum { kPageCount = 5 };

    explicit CVideoShowFailWidgetGroupItem(QWidget* parent = nullptr);
    ~CVideoShowFailWidgetGroupItem() override;

    // IUIVQVideoShowFailGroupItem
    void FocusPinInput() override;
    void OnCheckPinCodeResult(bool httpOk, bool matched, int error) override;
    QString GetPinCode() override { return m_strPinCode; }
    void SetStateText(QString text) override;

    // Called by the cell.
    void SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item);
    void LoadBackgroundImage(bool hasPincode);
    void SetBackgroundImage(QImage image);
    // 0 connecting, 1 connection failed, 2 not supported, 3 PIN entry, 4 paused.
    void ShowStatePage(int page);
    void HideAllStatePages();
    void SetConnectingText(QString text);
    void SetConnectFailText(bool offline, int code);
    void ShowCameraOffText();
    void Show4GWarning(QString text);
    void FocusAndClearPinInput(bool selected, bool focus);

    // For the cell and tests.
    QWidget* StatePage(int page) const { return page >= 0 && page < kPageCount ? m_arrStatePage[page] : nullptr; }
    // The visible page, -1 when none.
    int CurrentPage() const;
    const QImage& BackgroundImage() const { return m_imgBk; }
    int ConnectImgIndex() const { return m_nConnectImgIndex; }
    int ConnectImgTimerId() const { return m_nConnectImgTimerId; }
    bool IsPinLockTimerRunning() const;

signals:
    void signal_videoshowDoubleClick();

private slots:
    void slot_btnClickRetry();
    void slot_PinCodeInputComplete(QString astrPinCode);

public slots:
    // The frame-image logic's answer (full frames) for a camera.
    void slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* EnsureStatePage(int page);
    void StopConnectImgTimer();
    void SelectCell(bool focus);
    QString DeviceId() const { return m_stCameraShowItem.DeviceId(); }

    QVBoxLayout* verticalLayout = nullptr;
    QImage m_imgBk;
    int m_nConnectImgTimerId = 0;
    int m_nConnectImgIndex = 0;
    QString m_strPinCode;
    STRU_CAMERASHOW_ITEM m_stCameraShowItem;
    QWidget* m_arrStatePage[kPageCount] = {};
    CPinCodePageController* m_pinCode = nullptr;
    bool m_frameResultConnected = false;
};
