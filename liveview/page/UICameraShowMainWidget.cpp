#include "liveview/page/UICameraShowMainWidget.h"

#include "camera/showmgr/ICameraShowMgr.h"
#include "liveview/LiveViewResources.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/page/GroupCellSelection.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

QString SpriteButtonStyle(const char* picture) {
    const QString url = QString("url(%1)").arg(QLatin1String(picture));
    return QString("QPushButton { border: none; border-image: %1 0 52 0 0; }"
                   "QPushButton:hover, QPushButton:pressed { border-image: %1 0 26 0 26; }"
                   "QPushButton:disabled { border-image: %1 0 0 0 52; }")
        .arg(url);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* picture, Qt::FocusPolicy focus) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(26, 26);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(focus);
    b->setStyleSheet(SpriteButtonStyle(picture));
    return b;
}

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

CUICameraShowMainWidget::CUICameraShowMainWidget(QWidget* parent) : CWidgetBottomRightTransparent(parent) {
    InitLiveViewResources();
    BuildForm();

    m_pGroupMain->installEventFilter(this);
    m_pMultiMain->installEventFilter(this);
    connect(m_pBtnClose, &QPushButton::clicked, this, &CUICameraShowMainWidget::slot_btnClickGroupClose);
    connect(m_pBtnFullScreen, &QPushButton::clicked, this, &CUICameraShowMainWidget::slot_btnClickGroupShowFullScreen);
    connect(m_pBtnNormal, &QPushButton::clicked, this, &CUICameraShowMainWidget::slot_btnClickGroupShowNormal);
    m_pBtnNormal->hide();

    m_pTopHelp = new CCameraShowGroupTopHelp(this);
    m_pTopHelp->hide();
    connect(m_pTopHelp, &CCameraShowGroupTopHelp::signal_mousePressMe, this,
            &CUICameraShowMainWidget::slot_cameraShowGroupTopHelpPressed);

    m_pTopAnimation = new QPropertyAnimation(m_pGroupTop, "maximumHeight");
    connect(m_pTopAnimation, &QPropertyAnimation::finished, this, &CUICameraShowMainWidget::slot_cameraShowGroupTopAniFinished);
}

CUICameraShowMainWidget::~CUICameraShowMainWidget() {
    m_pTopAnimation->stop();
    delete m_pTopAnimation;
}

void CUICameraShowMainWidget::BuildForm() {
    if (objectName().isEmpty()) setObjectName("CUICameraShowMainWidget");
    resize(806, 588);
    setStyleSheet(QString::fromUtf8(
        "QWidget#page_oneVideo { background-color: rgb(63, 55, 46); }"
        "QWidget#widget_grouptop { background-color: rgb(63, 55, 46); }"
        "QWidget#widget_groupmain { background-color: rgb(40, 35, 29); }"
        "QLabel#label_groupname { color: rgb(210, 210, 210); font-family: \"微软雅黑\"; font-size: 13px;"
        " padding-right: 5px; }"));

    auto* main = new QHBoxLayout(this);
    main->setObjectName("horizontalLayout_2");
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("stackedWidget_video");
    main->addWidget(m_pStack);

    m_pPageOne = new CStyledWidget;
    m_pPageOne->setObjectName("page_oneVideo");
    m_pOneLayout = new QVBoxLayout(m_pPageOne);
    m_pOneLayout->setObjectName("verticalLayout_2");
    m_pOneLayout->setSpacing(0);
    m_pOneLayout->setContentsMargins(0, 0, 0, 0);
    m_pStack->addWidget(m_pPageOne);

    m_pPageMulti = new QWidget;
    m_pPageMulti->setObjectName("page_multiVideo");
    auto* multi = new QHBoxLayout(m_pPageMulti);
    multi->setObjectName("horizontalLayout_12");
    multi->setSpacing(0);
    multi->setContentsMargins(0, 0, 0, 0);
    m_pMultiMain = new QWidget(m_pPageMulti);
    m_pMultiMain->setObjectName("widget_multiVideoMain");
    auto* column = new QVBoxLayout(m_pMultiMain);
    column->setObjectName("verticalLayout_4");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    multi->addWidget(m_pMultiMain);

    m_pGroupTop = new CStyledWidget(m_pMultiMain);
    m_pGroupTop->setObjectName("widget_grouptop");
    m_pGroupTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pGroupTop->setMinimumSize(0, 0);
    m_pGroupTop->setMaximumSize(16777215, kTopBarHeight);
    auto* top = new QHBoxLayout(m_pGroupTop);
    top->setObjectName("horizontalLayout");
    top->setSpacing(20);
    top->setContentsMargins(20, 0, 20, 0);
    m_pGroupName = new QLabel(m_pGroupTop);
    m_pGroupName->setObjectName("label_groupname");
    m_pGroupName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_pGroupName);
    auto* fullHolder = new QWidget(m_pGroupTop);
    fullHolder->setObjectName("widget_showfullscreen");
    fullHolder->setFixedSize(26, 26);
    m_pBtnFullScreen = MakeButton(fullHolder, "pushButton_showfullscreen",
                                  ":/VQClient/Resources/MultiVideoShow/MultiVideoShow_Group_ShowFullScreen.png", Qt::NoFocus);
    m_pBtnFullScreen->setGeometry(0, 0, 26, 26);
    m_pBtnNormal = MakeButton(fullHolder, "pushButton_shownormal",
                              ":/VQClient/Resources/MultiVideoShow/MultiVideoShow_GroupShoNormal.png", Qt::NoFocus);
    m_pBtnNormal->setGeometry(0, 0, 26, 26);
    top->addWidget(fullHolder);
    m_pBtnClose = MakeButton(m_pGroupTop, "pushButton_groupclose", ":/VQClient/Resources/camerashow_closevideo.png",
                             Qt::ClickFocus);
    top->addWidget(m_pBtnClose);
    column->addWidget(m_pGroupTop);

    m_pGroupMain = new QWidget(m_pMultiMain);
    m_pGroupMain->setObjectName("widget_groupmain");
    m_pGrid = new QGridLayout(m_pGroupMain);
    m_pGrid->setObjectName("gridLayout");
    m_pGrid->setSpacing(2);
    m_pGrid->setContentsMargins(2, 2, 2, 2);
    column->addWidget(m_pGroupMain);
    m_pStack->addWidget(m_pPageMulti);

    RetranslateUi();
}

void CUICameraShowMainWidget::RetranslateUi() {
    setWindowTitle("CUICameraShowMainWidget");
    m_pBtnFullScreen->setToolTip(tr("Full screen"));
    m_pBtnNormal->setToolTip(tr("Restore"));
    m_pBtnClose->setToolTip(tr("Close Live Window"));
}

IVQInterface* CUICameraShowMainWidget::GetInterface(int id) {
    if (id == IUIVQCameraVideoShowMain::kInterfaceId) return static_cast<IUIVQCameraVideoShowMain*>(this);
    return nullptr;
}

QList<QWidget*> CUICameraShowMainWidget::Cells() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& c : m_cells)
        if (c) out << c.data();
    return out;
}

QList<QWidget*> CUICameraShowMainWidget::EmptyCells() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& c : m_emptyCells)
        if (c) out << c.data();
    return out;
}

// ---- full screen, pages --------------------------------------------------------------------

void CUICameraShowMainWidget::SetFullScreen(bool on) {
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetFullScreen(on);
    m_pBtnFullScreen->setVisible(!on);
    m_pBtnNormal->setVisible(on);
}

bool CUICameraShowMainWidget::IsFullScreen() {
    auto* pane = Find<IUIVQVideoShowMain>();
    return pane && pane->IsFullScreen();
}

void CUICameraShowMainWidget::ShowVideoPage(int page) {
    if (page == 0) m_pStack->setCurrentWidget(m_pPageOne);
    if (page == 1) m_pStack->setCurrentWidget(m_pPageMulti);
}

QWidget* CUICameraShowMainWidget::GetPageContainer(int page) {
    if (page == 0) return m_pPageOne;
    if (page == 1) return m_pGroupMain;
    return nullptr;
}

void CUICameraShowMainWidget::SetOneVideoWidget(QWidget* view) {
    StopAllTimers();
    ClosePauseNotify();
    ClearGroup();
    m_bRelayWatching = false;
    if (view) {
        m_pOneLayout->addWidget(view);
        view->show();
        m_cells.append(view);
    }
    ShowVideoPage(0);
}

// ---- the grid ------------------------------------------------------------------------------

void CUICameraShowMainWidget::ShowGroup(const STRU_CAMERA_GROUP& group, const std::map<int, QWidget*>& cells) {
    StopAllTimers();
    ClosePauseNotify();
    ClearGroup();
    m_bMaximized = false;
    m_bGroupPaused = false;
    m_bMainWindowHidden = false;
    m_bRelayWatching = false;

    m_pGroupName->setText(group.name);

    int count = 0;
    int columns = 0;
    if (group.gridType == 0) count = 4, columns = 2;
    if (group.gridType == 1) count = 9, columns = 3;
    for (int i = 0; i < count; ++i) {
        auto it = cells.find(i);
        if (it != cells.end() && it->second) {
            m_pGrid->addWidget(it->second, i / columns, i % columns, 1, 1);
            it->second->show();
            m_cells.append(it->second);
        } else {
            auto* empty = new CCameraShowGroupItemEmpty(m_pGroupMain);
            m_pGrid->addWidget(empty, i / columns, i % columns, 1, 1);
            empty->show();
            m_emptyCells.append(empty);
        }
    }
    // a cell at a position the grid does not have is kept out of sight rather than left
    // floating over the grid
    for (const auto& entry : cells)
        if (entry.second && (entry.first < 0 || entry.first >= count)) entry.second->hide();

    ShowVideoPage(1);
    m_pBtnFullScreen->show();
    m_pBtnNormal->hide();

    m_pTopAnimation->stop();
    m_pGroupTop->setMaximumHeight(kTopBarHeight);
    m_pTopHelp->SetTabState(0);
    m_pGroupMain->update();
}

void CUICameraShowMainWidget::RemoveGroupCell(int columns, int position, QWidget* cell) {
    const int index = m_cells.indexOf(cell);
    if (index >= 0) m_cells.removeAt(index);
    if (cell) m_pGrid->removeWidget(cell);
    if (cell && m_pSelected == cell) {
        m_pSelected = nullptr;
        for (const QPointer<QWidget>& c : m_cells) {
            if (c) {
                m_pSelected = c.data();
                break;
            }
        }
        m_pGroupMain->update();
    }
    if ((columns != 2 && columns != 3) || position < 0 || position >= columns * columns) return;
    auto* empty = new CCameraShowGroupItemEmpty(m_pGroupMain);
    m_pGrid->addWidget(empty, position / columns, position % columns, 1, 1);
    if (m_bMaximized)
        empty->hide();
    else
        empty->show();
    m_emptyCells.append(empty);
}

void CUICameraShowMainWidget::ClearGroup() {
    for (const QPointer<QWidget>& empty : m_emptyCells) {
        if (!empty) continue;
        empty->hide();
        m_pGrid->removeWidget(empty);
        empty->deleteLater();
    }
    m_emptyCells.clear();
    m_cells.clear();
    m_pSelected = nullptr;
}

void CUICameraShowMainWidget::UpdateGroupCell(QObject* cell, bool focus) {
    if (cell == m_pSelected) return;
    if (m_pSelected) {
        if (auto* hook = dynamic_cast<ICameraShowGroupCellSelection*>(m_pSelected.data()))
            hook->OnGroupCellSelected(false, focus);
    }
    m_pSelected = cell;
    if (auto* hook = dynamic_cast<ICameraShowGroupCellSelection*>(cell)) hook->OnGroupCellSelected(true, focus);
    m_pGroupMain->update();
}

void CUICameraShowMainWidget::MaximizeCell(QWidget* cell, bool on) {
    if (on) {
        for (const QPointer<QWidget>& c : m_cells)
            if (c && c != cell) c->hide();
        if (cell) {
            cell->show();
            UpdateGroupCell(cell, true);
        }
        for (const QPointer<QWidget>& e : m_emptyCells)
            if (e) e->hide();
        m_bMaximized = true;
    } else {
        for (const QPointer<QWidget>& c : m_cells)
            if (c) c->show();
        for (const QPointer<QWidget>& e : m_emptyCells)
            if (e) e->show();
        m_bMaximized = false;
    }
    m_pGroupMain->update();
}

void CUICameraShowMainWidget::PaintSelectionFrames() {
    QPainter painter(m_pGroupMain);
    QPen grid(QColor(40, 35, 29), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPen selection(QColor(253, 128, 33), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    auto frame = [&](QWidget* w, const QPen& pen) {
        if (!w || w->parentWidget() != m_pGroupMain) return;
        painter.setPen(pen);
        painter.drawRect(QRect(w->pos() - QPoint(1, 1), w->size() + QSize(2, 2)));
    };
    for (const QPointer<QWidget>& e : m_emptyCells) frame(e.data(), grid);
    for (const QPointer<QWidget>& c : m_cells)
        if (c && c.data() != m_pSelected) frame(c.data(), grid);
    if (m_pSelected && m_pSelected->isWidgetType())
        frame(static_cast<QWidget*>(m_pSelected.data()), m_bMaximized ? grid : selection);
}

// ---- top bar and help tab ------------------------------------------------------------------

bool CUICameraShowMainWidget::IsCursorInGroupArea() const { return GlobalRect(m_pMultiMain).contains(QCursor::pos()); }

void CUICameraShowMainWidget::HideTopHelpIfOutside() {
    if (!IsCursorInGroupArea()) m_pTopHelp->hide();
}

void CUICameraShowMainWidget::PlaceTopHelp(QPoint globalCursor) {
    if (!m_pTopHelp->isHidden() || !m_pMultiMain->isVisible()) return;
    if (!GlobalRect(m_pMultiMain).contains(globalCursor)) return;
    PlaceTopHelpTab();
    m_pTopHelp->show();
}

void CUICameraShowMainWidget::PlaceTopHelpTab() {
    const QSize size = CCameraShowGroupTopHelp::GetTabSize();
    const QPoint at = m_pGroupMain->mapToGlobal(QPoint((m_pGroupMain->width() - size.width()) / 2, 0));
    m_pTopHelp->setGeometry(QRect(at, size));
}

void CUICameraShowMainWidget::slot_cameraShowGroupTopHelpPressed(bool state) {
    m_pTopAnimation->stop();
    m_pTopAnimation->setStartValue(m_pGroupTop->height());
    m_pTopAnimation->setEndValue(state ? int(kTopBarHeight) : 0);
    m_pTopAnimation->start();
}

void CUICameraShowMainWidget::slot_cameraShowGroupTopAniFinished() {
    const int height = m_pGroupTop->maximumHeight();
    if (height == kTopBarHeight) m_pTopHelp->SetTabState(0);
    if (height == 0) m_pTopHelp->SetTabState(1);
}

void CUICameraShowMainWidget::slot_btnClickGroupClose() {
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(false);
    if (auto* list = Find<IUIDeviceList>()) list->ClearSelection();
    StopAllTimers();
    ClosePauseNotify();
    // the alert list shows its alert page again here once it is part of the frame
}

void CUICameraShowMainWidget::slot_btnClickGroupShowFullScreen() { SetFullScreen(true); }

void CUICameraShowMainWidget::slot_btnClickGroupShowNormal() { SetFullScreen(false); }

// ---- the inactivity notice and the timers --------------------------------------------------

QString CUICameraShowMainWidget::CountdownText(int countdown) {
    return QString("%1%2").arg(60 - countdown).arg(tr(" Seconds"));
}

bool CUICameraShowMainWidget::IsGroupShown() const {
    ICameraShowMgr* mgr = GetCameraShowMgr();
    if (!mgr) return false;
    const int mode = mgr->GetShowMode();
    return mode == 2 || mode == 3;
}

void CUICameraShowMainWidget::ShowPauseNotify(QString countdownText) {
    if (!m_pNotice) {
        m_pNotice = new CUICameraShowNotifyPauseVideo(this);
        connect(m_pNotice, &CUICameraShowNotifyPauseVideo::signal_btnClickPause, this,
                &CUICameraShowMainWidget::slot_notifypausegroupbtnClickPause);
        connect(m_pNotice, &CUICameraShowNotifyPauseVideo::signal_btnClickContinueWatch, this,
                &CUICameraShowMainWidget::slot_notifypausegroupbtnClickContinueWatch);
        auto* mainWindow = Find<IUIMain>();
        if (mainWindow && mainWindow->IsMainWindowShown() && isVisible()) m_pNotice->show();
    }
    m_pNotice->SetCountdownText(countdownText);
    PlacePauseNotice();
}

bool CUICameraShowMainWidget::IsPauseNotifyShown() { return m_pNotice != nullptr; }

void CUICameraShowMainWidget::ClosePauseNotify() {
    if (!m_pNotice) return;
    CUICameraShowNotifyPauseVideo* notice = m_pNotice;
    m_pNotice = nullptr;
    notice->CloseDlg();
}

void CUICameraShowMainWidget::PlacePauseNotice() {
    if (!m_pNotice) return;
    const QSize size = m_pNotice->GetTipSize();
    const QPoint at = m_pGroupMain->mapToGlobal(QPoint((m_pGroupMain->width() - size.width()) / 2, 0));
    m_pNotice->setGeometry(QRect(at, size));
}

void CUICameraShowMainWidget::slot_notifypausegroupbtnClickPause() {
    StopAllTimers();
    ClosePauseNotify();
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->PauseAllCameraShow();
}

void CUICameraShowMainWidget::slot_notifypausegroupbtnClickContinueWatch() {
    StopAllTimers();
    ClosePauseNotify();
    ArmInactivityTimer();  // a new idle period begins
}

void CUICameraShowMainWidget::StopTimer(int* id) {
    if (*id) killTimer(*id);
    *id = 0;
}

void CUICameraShowMainWidget::StopCountdown() {
    StopTimer(&m_nCountdownTimer);
    m_nCountdown = 0;
}

void CUICameraShowMainWidget::StopAllTimers() {
    StopCountdown();
    StopTimer(&m_nInactivityTimer);
    StopTimer(&m_nPauseAllTimer);
}

void CUICameraShowMainWidget::RearmPauseAllTimer() {
    StopTimer(&m_nPauseAllTimer);
    if (m_bMainWindowHidden && m_bGroupPaused) m_nPauseAllTimer = startTimer(kPauseAllPeriodMs);
}

// The idle period runs while relay video plays in the grid and no notice is up.
void CUICameraShowMainWidget::ArmInactivityTimer() {
    StopTimer(&m_nInactivityTimer);
    if (m_bRelayWatching && !m_pNotice) m_nInactivityTimer = startTimer(kInactivityPeriodMs);
}

void CUICameraShowMainWidget::SetMainWindowHidden(bool hidden) {
    m_bMainWindowHidden = hidden;
    if (hidden)
        RearmPauseAllTimer();
    else
        StopTimer(&m_nPauseAllTimer);
}

void CUICameraShowMainWidget::SetGroupPaused(bool on) {
    m_bGroupPaused = on;
    StopCountdown();
    StopTimer(&m_nInactivityTimer);
    if (on) {
        RearmPauseAllTimer();
    } else {
        ClosePauseNotify();
        StopTimer(&m_nPauseAllTimer);
    }
}

void CUICameraShowMainWidget::SetRelayWatching(bool watching) {
    m_bRelayWatching = watching;
    if (!watching)
        StopTimer(&m_nInactivityTimer);
    else if (!m_nInactivityTimer)
        ArmInactivityTimer();
}

void CUICameraShowMainWidget::NotifyUserActivity(bool fromMouse) {
    if (m_nInactivityTimer) {
        StopTimer(&m_nInactivityTimer);
        StopCountdown();
    }
    if (m_pNotice) {
        if (fromMouse && m_pNotice->geometry().contains(QCursor::pos())) return;  // the notice's own buttons
        StopTimer(&m_nInactivityTimer);
        StopCountdown();
        ClosePauseNotify();
    }
    ArmInactivityTimer();
}

void CUICameraShowMainWidget::OnPauseAllTimer() {
    ICameraShowMgr* mgr = GetCameraShowMgr();
    if (mgr && IsGroupShown()) mgr->PauseAllCameraShow();
}

void CUICameraShowMainWidget::OnInactivityTimer() {
    StopTimer(&m_nInactivityTimer);
    auto* mainWindow = Find<IUIMain>();
    if (!mainWindow || mainWindow->GetCurrentPage() != 1 || !IsGroupShown() || IsPauseNotifyShown()) return;
    StopCountdown();
    m_nCountdownTimer = startTimer(kCountdownPeriodMs);
    ShowPauseNotify(CountdownText(0));
}

void CUICameraShowMainWidget::OnCountdownTimer() {
    ++m_nCountdown;
    if (m_nCountdown * 1000 < 59993) {
        ShowPauseNotify(CountdownText(m_nCountdown));
    } else if (IsGroupShown()) {
        if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->PauseAllCameraShow();
    }
}

void CUICameraShowMainWidget::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == 0) return;
    if (id == m_nPauseAllTimer)
        OnPauseAllTimer();
    else if (id == m_nInactivityTimer)
        OnInactivityTimer();
    else if (id == m_nCountdownTimer)
        OnCountdownTimer();
    else
        CWidgetBottomRightTransparent::timerEvent(event);
}

// ---- events --------------------------------------------------------------------------------

void CUICameraShowMainWidget::OnMainWindowMoved() {
    PlacePauseNotice();
    if (m_pTopHelp->isVisible()) PlaceTopHelpTab();
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->MovePopupWidgets();
}

bool CUICameraShowMainWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pGroupMain) {
        if (event->type() == QEvent::Paint) {
            // the style-sheet background first, then the frames in the gaps between the cells
            {
                QStyleOption option;
                option.initFrom(m_pGroupMain);
                QPainter painter(m_pGroupMain);
                m_pGroupMain->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_pGroupMain);
            }
            PaintSelectionFrames();
            return true;
        }
        if (event->type() == QEvent::Resize) {
            PlacePauseNotice();
            if (m_pTopHelp->isVisible()) PlaceTopHelpTab();
        }
    } else if (watched == m_pMultiMain) {
        if (event->type() == QEvent::Leave && !IsCursorInGroupArea()) m_pTopHelp->hide();
        if (event->type() == QEvent::Hide) m_pTopHelp->hide();
    }
    return CWidgetBottomRightTransparent::eventFilter(watched, event);
}

void CUICameraShowMainWidget::closeEvent(QCloseEvent* event) {
    if (IsFullScreen()) {
        SetFullScreen(false);
        event->ignore();
        return;
    }
    CWidgetBottomRightTransparent::closeEvent(event);
}

void CUICameraShowMainWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        m_pGroupName->clear();
    }
    CWidgetBottomRightTransparent::changeEvent(event);
}
