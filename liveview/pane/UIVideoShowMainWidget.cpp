#include "liveview/pane/UIVideoShowMainWidget.h"
#include "ui_UIVideoShowMainWidget.h"

#include "binddevice/UIBindDeviceMain.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "liveview/LiveViewResources.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/AlertPlayerPageSlot.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/pane/VideoShowPaneUsage.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/chrome/WindowSystem.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IVQInterface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

AlertPlayerPageMaker& AlertPlayerMaker() {
    static AlertPlayerPageMaker maker;
    return maker;
}

}  // namespace

void SetAlertPlayerPageMaker(AlertPlayerPageMaker maker) { AlertPlayerMaker() = std::move(maker); }
const AlertPlayerPageMaker& GetAlertPlayerPageMaker() { return AlertPlayerMaker(); }

CUIVideoShowMainWidget::CUIVideoShowMainWidget(QWidget* parent)
    : CWidgetBottomRightTransparent(parent), ui(new Ui::CUIVideoShowMainWidget()) {
    InitLiveViewResources();
    ui->setupUi(this);
    // The pane's page numbers: the welcome page, the live view, then the stack's own order.
    m_pPages[0] = ui->page_empty;
    m_pPages[1] = ui->pagevideobk;
    for (int page = 2; page <= 5; ++page) m_pPages[page] = ui->stackedWidget->widget(page);
    if (const AlertPlayerPageMaker& maker = GetAlertPlayerPageMaker()) {
        m_alertPage = std::make_unique<AlertPlayerPage>(maker(ui->page_AlertMsg));
        if (m_alertPage->widget) {
            // in the place of the form's empty stand-in
            delete ui->horizontalLayout->replaceWidget(ui->widget_videoAlertMsg, m_alertPage->widget);
            ui->widget_videoAlertMsg->hide();
        }
    }
}

CUIVideoShowMainWidget::~CUIVideoShowMainWidget() = default;

CUICameraShowMainWidget* CUIVideoShowMainWidget::LiveViewPage() const { return ui->widget_videobk; }
CUICloudStorageBuyMain* CUIVideoShowMainWidget::BuyHost() const { return ui->widget_CloudStorageBuy; }
CUIBindDeviceMain* CUIVideoShowMainWidget::BindDevicePage() const { return ui->widget_bindDevice; }

void CUIVideoShowMainWidget::SetCloudStorageWatchPage(QWidget* page, IUIVQCloudStorageWatch* watch) {
    QLayout* layout = ui->page_CloudStorageWatch->layout();
    const int place = layout->indexOf(ui->widget_CloudstorageWatch);
    if (place < 0 || !page) return;
    page->setParent(ui->page_CloudStorageWatch);
    delete layout->replaceWidget(ui->widget_CloudstorageWatch, page);
    delete ui->widget_CloudstorageWatch;
    ui->widget_CloudstorageWatch = nullptr;
    m_pCloudWatchPage = page;
    m_pCloudWatch = watch;
}

int CUIVideoShowMainWidget::GetPage() {
    QWidget* shown = ui->stackedWidget->currentWidget();
    for (int page = 0; page <= 5; ++page)
        if (m_pPages[page] == shown) return page;
    return 0;
}

void CUIVideoShowMainWidget::SetPage(int page) {
    if (GetPage() == PageAlertVideo && page != PageAlertVideo) {
        GetVideoShowPaneUsage()->SendAlertMsgWatch();
        if (auto* alert = Find<IUIVQVideoShowAlertMsg>()) alert->StopAlertMsgVideo();
    }
    if (GetPage() == PageCloudPlayback && page != PageCloudPlayback) {
        if (auto* cloud = Find<ILogicCameraShowCloudStorage>()) cloud->StopCloudPlay();
    }
    const bool onBuy = GetPage() == PageCloudBuy;
    if (onBuy) ui->widget_CloudStorageBuy->ReleaseBuyWidget();
    if (page == PageCloudBuy) ui->widget_CloudStorageBuy->CreateBuyWidget();
    if (GetPage() == PageLiveView && page != PageLiveView) {
        // with views open this comes back here with page 0 and leaves full screen first
        if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(false);
    }
    if (GetPage() == PageAddCamera) ui->widget_bindDevice->ResetWizard();
    if (page < 0 || page > 5) return;
    if (page == PageAddCamera) ui->widget_bindDevice->StartWizard();
    ui->stackedWidget->setCurrentWidget(m_pPages[page]);
}

void CUIVideoShowMainWidget::SetFullScreen(bool on) {
    if (on == m_bFullScreen) return;
    m_bFullScreen = on;
    // The PIN entry the user was typing in keeps the focus. The application's focus widget
    // says which, unless the window the pane is in has not been activated yet (its
    // activation comes from the X server a little later): then the pane's own focus child.
    QWidget* had = QApplication::focusWidget();
    if (!had || !isAncestorOf(had)) had = focusWidget();
    QPointer<QWidget> focus = had;
    if (on) {
        // the screen of the main window, asked before the pane leaves it
        QScreen* screen = this->screen();
        setWindowFlags(Qt::Window);
        windowsystem::ShowFullScreen(this, screen);
    } else {
        setWindowFlags(Qt::SubWindow);
        showNormal();
        ReturnToLayout();
    }
    if (focus && qobject_cast<CUIPinCodeInputWidget*>(focus.data())) focus->setFocus();
}

// A widget that was a window of its own may have left its parent's layout; it goes back to
// its place and the layout gives it its geometry again.
void CUIVideoShowMainWidget::ReturnToLayout() {
    QWidget* parent = parentWidget();
    if (!parent || !parent->layout()) return;
    QLayout* layout = parent->layout();
    if (layout->indexOf(this) < 0) layout->addWidget(this);
    layout->invalidate();
    layout->activate();
}

IVQInterface* CUIVideoShowMainWidget::GetInterface(int id) {
    switch (id) {
    case 6: return ui->widget_bindDevice->GetInterface(id);
    case 14: return static_cast<IUIVQVideoShowMain*>(this);
    case 16: return m_alertPage ? m_alertPage->player : nullptr;
    case 18: return m_pCloudWatch;
    case 22: return ui->widget_CloudStorageBuy->GetInterface(id);
    default: return ui->widget_videobk->GetInterface(id);
    }
}

void CUIVideoShowMainWidget::InitPages() {
    SetPage(PageWelcome);
    if (m_alertPage && m_alertPage->connectAlertLogic) m_alertPage->connectAlertLogic();
    // (the main frame attaches the cloud playback page)
}

void CUIVideoShowMainWidget::OnMainWindowMoved() {
    ui->widget_videobk->OnMainWindowMoved();
    if (m_alertPage && m_alertPage->updatePopupGeometry) m_alertPage->updatePopupGeometry();
    // (the main frame moves the cloud playback page's popups)
}

void CUIVideoShowMainWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    CWidgetBottomRightTransparent::changeEvent(event);
}
