#include "liveview/pane/UIVideoShowMainWidget.h"

#include "camera/showmgr/ICameraShowMgr.h"
#include "liveview/LiveViewResources.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/pane/VideoShowPaneUsage.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IVQInterface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

QBoxLayout* MakeBoxLayout(QWidget* owner, QBoxLayout::Direction direction, const char* name, int spacing, int margin) {
    auto* layout = new QBoxLayout(direction, owner);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

}  // namespace

CUIVideoShowMainWidget::CUIVideoShowMainWidget(QWidget* parent) : CWidgetBottomRightTransparent(parent) {
    InitLiveViewResources();
    BuildForm();
}

void CUIVideoShowMainWidget::BuildForm() {
    if (objectName().isEmpty()) setObjectName("CUIVideoShowMainWidget");
    resize(806, 603);
    setStyleSheet(QString::fromUtf8(
        "QWidget#pagevideobk { background-color: rgb(63, 55, 46); }"
        "QWidget#widget_videobk { background-color: rgb(63, 55, 46); }"
        "QWidget#page_empty { background-color: rgb(255, 255, 255); }"
        "QWidget#widget_emptybk { image: url(:/VQClient/Resources/videoshow_nodevice.png);"
        " image-position: top center; }"
        "QLabel#label_welcome { color: rgb(160, 160, 160); font-family: \"微软雅黑\"; font-size: 15px; }"
        "QWidget#page_AlertMsg { background-color: rgb(63, 55, 46); }"
        "QWidget#page_CloudStorageWatch { background-color: rgb(63, 55, 46); }"
        "QWidget#page_CloudStorageBuy { background-color: rgb(255, 255, 255); }"
        "QWidget#widget_bindDevice { background-color: rgb(250, 250, 250); }"));

    auto* main = MakeBoxLayout(this, QBoxLayout::TopToBottom, "verticalLayout_3", 0, 0);
    m_pStack = new CStackedWidgetBottomRightTransparent(this);
    m_pStack->setObjectName("stackedWidget");
    main->addWidget(m_pStack);

    // live view (stack index 0)
    auto* videoBk = new CWidgetBottomRightTransparent;
    videoBk->setObjectName("pagevideobk");
    auto* videoLayout = MakeBoxLayout(videoBk, QBoxLayout::TopToBottom, "verticalLayout", 0, 0);
    m_pLiveView = new CUICameraShowMainWidget(videoBk);
    m_pLiveView->setObjectName("widget_videobk");
    videoLayout->addWidget(m_pLiveView);
    m_pStack->addWidget(videoBk);

    // welcome (stack index 1)
    auto* empty = new CStyledWidget;
    empty->setObjectName("page_empty");
    auto* emptyLayout = MakeBoxLayout(empty, QBoxLayout::LeftToRight, "horizontalLayout_8", 6, 11);
    auto* emptyBk = new CStyledWidget(empty);
    emptyBk->setObjectName("widget_emptybk");
    emptyBk->setFixedSize(650, 270);
    m_pWelcome = new QLabel(emptyBk);
    m_pWelcome->setObjectName("label_welcome");
    m_pWelcome->setGeometry(0, 190, 650, 65);
    m_pWelcome->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyBk);
    m_pStack->addWidget(empty);

    // the other pages; their own widgets take the places below once they are part of the program
    auto addPage = [this](const char* pageName, const char* layoutName, QWidget* place, const char* placeName) {
        auto* page = new CStyledWidget;
        page->setObjectName(pageName);
        auto* layout = MakeBoxLayout(page, QBoxLayout::LeftToRight, layoutName, 0, 0);
        place->setObjectName(placeName);
        layout->addWidget(place);
        m_pStack->addWidget(page);
    };
    m_pBuyHost = new CUICloudStorageBuyMain;
    addPage("page_AlertMsg", "horizontalLayout", new CStyledWidget, "widget_videoAlertMsg");
    addPage("page_CloudStorageWatch", "horizontalLayout_2", new CStyledWidget, "widget_CloudstorageWatch");
    addPage("page_CloudStorageBuy", "horizontalLayout_3", m_pBuyHost, "widget_CloudStorageBuy");
    addPage("page_bindDevice", "horizontalLayout_4", new CStyledWidget, "widget_bindDevice");

    m_pPages[0] = empty;
    m_pPages[1] = videoBk;
    for (int page = 2; page <= 5; ++page) m_pPages[page] = m_pStack->widget(page);

    RetranslateUi();
    m_pStack->setCurrentIndex(0);
}

void CUIVideoShowMainWidget::RetranslateUi() {
    setWindowTitle("CUIVideoShowMainWidget");
    m_pWelcome->setText(tr("Welcome to DO Rozu VO Diroviz! More features are coming soon..."));
}

int CUIVideoShowMainWidget::GetPage() {
    QWidget* shown = m_pStack->currentWidget();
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
    if (onBuy) m_pBuyHost->ReleaseBuyWidget();
    if (page == PageCloudBuy) m_pBuyHost->CreateBuyWidget();
    if (GetPage() == PageLiveView && page != PageLiveView) {
        // with views open this comes back here with page 0 and leaves full screen first
        if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(false);
    }
    if (GetPage() == PageAddCamera) {
        // the add-camera wizard resets itself here once it is part of the pane
    }
    if (page < 0 || page > 5) return;
    if (page == PageAddCamera) {
        // ... and starts again here
    }
    m_pStack->setCurrentWidget(m_pPages[page]);
}

void CUIVideoShowMainWidget::SetFullScreen(bool on) {
    if (on == m_bFullScreen) return;
    m_bFullScreen = on;
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (on) {
        setWindowFlags(Qt::Window);
        showFullScreen();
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
    case 6: return nullptr;   // the add-camera wizard, once it is part of the pane
    case 14: return static_cast<IUIVQVideoShowMain*>(this);
    case 16: return nullptr;  // the alert video player, likewise
    case 18: return nullptr;  // the cloud playback page, likewise
    case 22: return m_pBuyHost->GetInterface(id);
    default: return m_pLiveView->GetInterface(id);
    }
}

void CUIVideoShowMainWidget::InitPages() {
    SetPage(PageWelcome);
    // the alert video player and the cloud playback page attach to their logic here once
    // they are part of the pane
}

void CUIVideoShowMainWidget::OnMainWindowMoved() {
    m_pLiveView->OnMainWindowMoved();
    // then the alert video player's and the cloud playback page's popups, once they exist
}

void CUIVideoShowMainWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CWidgetBottomRightTransparent::changeEvent(event);
}
