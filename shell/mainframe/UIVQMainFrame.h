#pragma once
// The signed-in screen (page 1 of the main window): the tab column on the left, the side
// panel that slides open and closed with the list pages, and the right-hand pane.
//
// The pages of the side panel and the right pane belong to other parts of the program; each
// has its place here and answers through the lookup once it exists (until then its place is
// an empty page and its number gives null).

#include "shell/interface/IUIMainFrame.h"

#include <QParallelAnimationGroup>
#include <QWidget>
#include <memory>

class CStackedWidgetBottomRightTransparent;
class CUIVideoShowMainWidget;
class CUIDeviceInfo;
class CUIFeedBack;
class CUICloudStorageWatchMain;
class CUIMainFrameAlertMsgList;
class IUIAlertMsgList;
class IUICloudStorageList;
class IUIDeviceList;
class IVQInterfaceMgr;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;

namespace Ui {
class CUIVQMainFrame;
}

class CUIVQMainFrame : public QWidget, public IUIMainFrame {
    Q_OBJECT
public:
    enum { SidePanelWidth = 195 };
    enum { SidePageDeviceList = 0, SidePageDeviceInfo = 1, SidePageAlertMsgList = 2, SidePageCloudStorageList = 3 };

    explicit CUIVQMainFrame(QWidget* parent = nullptr);
    ~CUIVQMainFrame() override;

    // IUIMainFrame
    void SetUserPhoto(const QPixmap& photo) override;
    void CloseFeedBack() override;
    void UpdateDeviceInfoPanel() override;
    void OnFeedBackResult(bool ok) override;
    void UpdateDeviceInfoItem(const QString& cameraId, const QString& did) override;
    void SetCloudStorageDownloadNew(bool isNew) override;
    void ShowCloudStorageDownload() override;

    // The frame's part of the lookup: 4, 12, 17, 21 here; 6, 14, 15, 16, 18, 22 from the
    // right pane; null for every other number.
    IVQInterface* GetInterface(int id);

    // Once, after the lookup is complete.
    void InitPages();
    // Back to the cameras tab with the side panel open (each time the frame is shown).
    void ResetToFirstTab();
    void SetHasNewVersion(bool hasNewVersion) { m_bHasNewVersion = hasNewVersion; }
    bool HasNewVersion() const { return m_bHasNewVersion; }
    void OnMainWindowMoved();
    // The user-info popup (a press on the user photo), run modally; its "Log out" signs out
    // when the live views agree, its "Get New version" emits signal_updateClicked.
    void ShowUserInfo();

    void ShowSidePage(int page);
    void ExpandSidePanel();
    void CollapseSidePanel();

    // For the window and tests: the side panel's stack and its current page.
    QStackedWidget* SidePanel() const;
    CUIVideoShowMainWidget* RightPane() const;
    CUIDeviceInfo* DeviceInfoPanel() const { return m_pDeviceInfo; }
    CUICloudStorageWatchMain* CloudStorageWatchPage() const { return m_pCloudWatch; }
    CUIMainFrameAlertMsgList* AlertMsgListPage() const { return m_pAlertMsgListPage; }
    bool IsDownloadBadgeShown() const { return m_bDownloadBadge; }

signals:
    void signal_updateClicked();

public slots:
    void slot_btnClickedDeviceList(bool abChecked);
    void slot_btnClickedDeviceSet(bool abChecked);
    void slot_btnClickedAlertMsgList(bool abChecked);
    void slot_btnCLickedCloudStorageList(bool abChecked);
    void slot_btnClickShop();
    void slot_btnClickFeedBack();
    void slot_btnClickSet();
    void slot_btnClickCloudStorageDownload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The pages of the side panel that other parts of the program provide.
    void PlaceDeviceList();
    void PlaceDeviceInfoPanel();
    // The right-hand pane's cloud playback page.
    void PlaceCloudStorageWatch();
    void PlaceAlertMsgList();
    void PlaceCloudStorageList();
    void AnimateSidePanelTo(int width);

    bool m_bDownloadDialogOpen = false;
    bool m_bHasNewVersion = false;
    bool m_bDownloadBadge = false;
    QPropertyAnimation* m_pAnimMaxWidth = nullptr;
    QPropertyAnimation* m_pAnimMinWidth = nullptr;
    QParallelAnimationGroup m_animSidePanel;
    CUIFeedBack* m_pFeedBack = nullptr;  // the open feedback dialog

    // the form

    // interfaces of the pages in their places; null while a page is not part of the program
    IUIDeviceList* m_pDeviceList = nullptr;
    IUIAlertMsgList* m_pAlertMsgList = nullptr;
    CUIMainFrameAlertMsgList* m_pAlertMsgListPage = nullptr;
    IUICloudStorageList* m_pCloudStorageList = nullptr;
    CUIDeviceInfo* m_pDeviceInfo = nullptr;
    CUICloudStorageWatchMain* m_pCloudWatch = nullptr;

    // The form (UIVQMainFrame.ui).
    std::unique_ptr<Ui::CUIVQMainFrame> ui;
};
