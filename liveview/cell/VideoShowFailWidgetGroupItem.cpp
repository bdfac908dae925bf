/*
 * Implements the cell's state overlay and the manager hook declared in GroupCellShowMgr.h.
 * EnsureStatePage builds each status page on first use and adds it to a single zero-margin
 * vertical layout. ShowStatePage then hides every other page and starts or stops the connecting
 * animation timer and the PIN controller's lock timer to suit the page shown. Presses on the
 * overlay, the retry button and presses on the PIN boxes all go through SelectCell, which reports
 * the selection to GroupCellShowMgr().
 */
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"

#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "liveview/cell/GroupCellShowMgr.h"
#include "liveview/overlay/CameraShowFailPages.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/chrome/FramelessChrome.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Translation context passed to the PIN controller and to the connection-failure message helper.
const char* const kContext = "CVideoShowFailWidgetGroupItem";

// Set by SetGroupCellShowMgr; while null, GroupCellShowMgr falls back to the singleton.
CCameraShowMgr* g_pGroupCellShowMgr = nullptr;

}  // namespace

void SetGroupCellShowMgr(CCameraShowMgr* mgr) { g_pGroupCellShowMgr = mgr; }

// Calling SetGroupCellShowMgr(nullptr) therefore restores CCameraShowMgr::GetInstance() after a
// test installed its own manager.
CCameraShowMgr* GroupCellShowMgr() { return g_pGroupCellShowMgr ? g_pGroupCellShowMgr : CCameraShowMgr::GetInstance(); }

CVideoShowFailWidgetGroupItem::CVideoShowFailWidgetGroupItem(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("CVideoShowFailWidgetGroupItem"));
    // No page exists yet. Zero spacing and margins let the single visible page fill the whole
    // widget. The PIN controller is parented to this widget, so Qt deletes it along with the
    // widget.
    resize(637, 297);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(QStringLiteral("CVideoShowFailWidgetGroupItem"));
    m_pinCode = new CPinCodePageController(kContext, this);
}

CVideoShowFailWidgetGroupItem::~CVideoShowFailWidgetGroupItem() {
    // Disconnects only when LoadFailBackgroundImage has set m_frameResultConnected through its
    // out-pointer.
    if (m_frameResultConnected) liveview::DisconnectFailBackgroundImage(this);
}

void CVideoShowFailWidgetGroupItem::SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item) {
    // The item is copied. Every new item's device id is passed on to the PIN controller, and
    // DeviceId() reads from this copy from now on.
    m_stCameraShowItem = item;
    m_pinCode->SetCameraId(DeviceId());
}

// ---- pages

QWidget* CVideoShowFailWidgetGroupItem::EnsureStatePage(int page) {
    // An out-of-range index returns null, and ShowStatePage treats null as a no-op. A page that
    // already exists is returned as is, so each page and its connections are created at most once.
    if (page < 0 || page >= kPageCount) return nullptr;
    if (m_arrStatePage[page]) return m_arrStatePage[page];
    QWidget* widget = nullptr;
    switch (page) {
    case CameraShowFailPageConnecting:
        widget = new CCameraShowFailWidgetConnecting(this);
        break;
    case CameraShowFailPageConnectFail: {
        auto* fail = new CCameraShowFailWidgetConnectFail(this);
        connect(fail->pushButton_retry, SIGNAL(clicked()), this, SLOT(slot_btnClickRetry()));
        widget = fail;
        break;
    }
    case CameraShowFailPageNotSupport:
        widget = new CCameraShowFailWidgetNotSupport(this);
        break;
    case CameraShowFailPagePinCodeInput: {
        auto* pin = new CCameraShowFailWidgetPinCodeInput(this);
        // The filter lets eventFilter see presses on the PIN boxes before the boxes handle them.
        pin->widget_pincode->installEventFilter(this);
        connect(pin->widget_pincode, SIGNAL(signal_PinCodeInputComplete(QString)), this,
                SLOT(slot_PinCodeInputComplete(QString)));
        // From here on the PIN controller drives this page's boxes, flag and message label.
        m_pinCode->SetWidgets(pin->widget_pincode, pin->widget_pincode_flag, pin->label_pincode_msg);
        widget = pin;
        break;
    }
    // Any other in-range index, the paused page (4), builds the pause page.
    default:
        widget = new CCameraShowFailWidgetPause(this);
        break;
    }
    verticalLayout->addWidget(widget);
    m_arrStatePage[page] = widget;
    return widget;
}

void CVideoShowFailWidgetGroupItem::ShowStatePage(int page) {
    QWidget* shown = EnsureStatePage(page);
    if (!shown) return;
    // The other pages are hidden first, so at most one created page is visible after this call.
    for (QWidget* w : m_arrStatePage)
        if (w && w != shown) w->hide();
    shown->show();

    // Each branch leaves only the timers that page needs. Connecting restarts the animation at
    // frame 0 and stops the PIN lock timer. The PIN page stops the animation. Every other page
    // stops both timers.
    switch (page) {
    case CameraShowFailPageConnecting: {
        m_nConnectImgIndex = 0;
        static_cast<CCameraShowFailWidgetConnecting*>(shown)->label_connect_img->setStyleSheet(liveview::ConnectImgStyle(0));
        m_pinCode->StopLockTimer();
        // The check keeps a repeated call from starting a second timer, although the frame still
        // restarts at 0.
        if (m_nConnectImgTimerId == 0) m_nConnectImgTimerId = startTimer(liveview::kConnectImgIntervalMs);
        break;
    }
    case CameraShowFailPagePinCodeInput:
        StopConnectImgTimer();
        // GetPinCode returns an empty string until the user completes a new entry.
        m_strPinCode.clear();
        m_pinCode->OnPageShown();  // state, cleared boxes, focus
        break;
    default:
        m_pinCode->StopLockTimer();
        StopConnectImgTimer();
        break;
    }
}

void CVideoShowFailWidgetGroupItem::HideAllStatePages() {
    for (QWidget* w : m_arrStatePage)
        if (w) w->hide();
}

int CVideoShowFailWidgetGroupItem::CurrentPage() const {
    // Returns the lowest index whose page exists and was not explicitly hidden. isHidden ignores
    // ancestors, so a page still counts while the overlay itself is hidden.
    for (int i = 0; i < kPageCount; ++i)
        if (m_arrStatePage[i] && !m_arrStatePage[i]->isHidden()) return i;
    return -1;
}

void CVideoShowFailWidgetGroupItem::SetConnectingText(QString text) {
    // Like the other text setters, this one changes a page only if the page has been created. Text
    // set before the page's first ShowStatePage is dropped.
    if (auto* page = static_cast<CCameraShowFailWidgetConnecting*>(m_arrStatePage[CameraShowFailPageConnecting]))
        page->SetMessageText(text);
}

void CVideoShowFailWidgetGroupItem::SetConnectFailText(bool offline, int code) {
    if (auto* page = static_cast<CCameraShowFailWidgetConnectFail*>(m_arrStatePage[CameraShowFailPageConnectFail]))
        page->SetMessageText(liveview::ConnectFailMessage(kContext, offline, code));
}

void CVideoShowFailWidgetGroupItem::ShowCameraOffText() {
    if (auto* page = static_cast<CCameraShowFailWidgetConnectFail*>(m_arrStatePage[CameraShowFailPageConnectFail]))
        page->SetMessageText(QCoreApplication::translate("CVideoShowFailWidgetGroupItem",
                                                         "The camera is off,please enable it in the VO Dedi Roz"));
}

void CVideoShowFailWidgetGroupItem::SetStateText(QString text) {
    if (auto* page = static_cast<CCameraShowFailWidgetNotSupport*>(m_arrStatePage[CameraShowFailPageNotSupport]))
        page->SetMessageText(text);
}

// The warning reuses the connecting page. The animation is stopped so its timer does not overwrite
// the warning picture. The 120 x 96 minimum size stays in place after a later ShowStatePage, which
// only resets the style sheet.
void CVideoShowFailWidgetGroupItem::Show4GWarning(QString text) {
    auto* page = static_cast<CCameraShowFailWidgetConnecting*>(m_arrStatePage[CameraShowFailPageConnecting]);
    if (!page) return;
    m_pinCode->StopLockTimer();
    StopConnectImgTimer();
    page->SetMessageText(text);
    page->label_4->adjustSize();
    page->label_connect_img->setMinimumSize(120, 96);
    page->label_connect_img->setStyleSheet(QStringLiteral("border-image: url(:/VQClient/Resources/4g_camera_play_warning.png);"));
}

// ---- PIN

void CVideoShowFailWidgetGroupItem::FocusPinInput() { FocusAndClearPinInput(true, true); }

void CVideoShowFailWidgetGroupItem::FocusAndClearPinInput(bool selected, bool focus) {
    auto* page = static_cast<CCameraShowFailWidgetPinCodeInput*>(m_arrStatePage[CameraShowFailPagePinCodeInput]);
    // Does nothing unless both flags are true and the PIN page exists. FocusPinInput passes true
    // for both flags.
    if (!selected || !focus || !page) return;
    page->widget_pincode->setFocus();
    page->widget_pincode->ClearInput();
}

void CVideoShowFailWidgetGroupItem::OnCheckPinCodeResult(bool httpOk, bool matched, int error) {
    // The result is ignored when the PIN page was never built, because the controller has no
    // widgets until SetWidgets runs.
    if (!m_arrStatePage[CameraShowFailPagePinCodeInput]) return;
    // An accepted PIN stays in this cell only.
    m_pinCode->OnCheckPinCodeResult(httpOk, matched, error);
}

bool CVideoShowFailWidgetGroupItem::IsPinLockTimerRunning() const { return m_pinCode->IsLockTimerRunning(); }

void CVideoShowFailWidgetGroupItem::slot_PinCodeInputComplete(QString astrPinCode) {
    // The PIN is kept here for GetPinCode until the PIN page is shown again, which clears it.
    m_strPinCode = astrPinCode;
    m_pinCode->SubmitPin(astrPinCode);
}

// ---- background

void CVideoShowFailWidgetGroupItem::LoadBackgroundImage(bool hasPincode) {
    // Repaints only when the helper returns true.
    if (liveview::LoadFailBackgroundImage(this, DeviceId(), hasPincode, &m_imgBk, &m_frameResultConnected)) update();
}

void CVideoShowFailWidgetGroupItem::SetBackgroundImage(QImage image) {
    m_imgBk = image;
    update();
}

void CVideoShowFailWidgetGroupItem::slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk) {
    // Answers for other cameras are ignored.
    if (astrDeviceID != DeviceId()) return;
    m_imgBk = aimgBk;
    update();
}

void CVideoShowFailWidgetGroupItem::paintEvent(QPaintEvent* event) {
    // The background is painted before the base handler runs, and the child pages draw over it.
    liveview::PaintFailBackgroundImage(this, m_imgBk);
    QWidget::paintEvent(event);
}

// ---- events

void CVideoShowFailWidgetGroupItem::StopConnectImgTimer() {
    if (m_nConnectImgTimerId == 0) return;
    killTimer(m_nConnectImgTimerId);
    m_nConnectImgTimerId = 0;
}

void CVideoShowFailWidgetGroupItem::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nConnectImgTimerId && m_nConnectImgTimerId != 0) {
        // Cycles the frame index: with N frames it runs 0, 1, …, N-1, 0. Any other timer goes to
        // the base class.
        m_nConnectImgIndex = (m_nConnectImgIndex + 1) % liveview::kConnectImgCount;
        if (auto* page = static_cast<CCameraShowFailWidgetConnecting*>(m_arrStatePage[CameraShowFailPageConnecting]))
            page->label_connect_img->setStyleSheet(liveview::ConnectImgStyle(m_nConnectImgIndex));
        return;
    }
    QWidget::timerEvent(event);
}

void CVideoShowFailWidgetGroupItem::SelectCell(bool focus) {
    const QString deviceId = DeviceId();
    // While no item with a device id is set, a press selects nothing.
    if (!deviceId.isEmpty()) GroupCellShowMgr()->SetCurSelectGroupItem(deviceId, focus);
}

void CVideoShowFailWidgetGroupItem::slot_btnClickRetry() {
    SelectCell(true);
    // Retry first selects and focuses the cell, then asks the logic item to reset. Without a logic
    // item the cell is only selected.
    if (m_stCameraShowItem.pLogicGroupItem) m_stCameraShowItem.pLogicGroupItem->ResetState();
}

void CVideoShowFailWidgetGroupItem::mousePressEvent(QMouseEvent* event) {
    SelectCell(true);
    // Accepting the press keeps it from propagating to the parent cell.
    event->accept();
}

void CVideoShowFailWidgetGroupItem::mouseDoubleClickEvent(QMouseEvent* event) {
    emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

bool CVideoShowFailWidgetGroupItem::eventFilter(QObject* watched, QEvent* event) {
    // A press on the PIN boxes selects the cell without taking the focus from the boxes.
    auto* page = static_cast<CCameraShowFailWidgetPinCodeInput*>(m_arrStatePage[CameraShowFailPagePinCodeInput]);
    // Selects without focus. The event is not consumed, so the boxes still receive the press and
    // keep the focus.
    if (page && watched == page->widget_pincode && event->type() == QEvent::MouseButtonPress) SelectCell(false);
    return QWidget::eventFilter(watched, event);
}

void CVideoShowFailWidgetGroupItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QStringLiteral("CVideoShowFailWidgetGroupItem"));
        // On a language change only the window title and the PIN controller's texts are refreshed.
        m_pinCode->Retranslate();
    }
    QWidget::changeEvent(event);
}
