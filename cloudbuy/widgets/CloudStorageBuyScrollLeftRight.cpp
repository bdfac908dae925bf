/*
 * Implements the paging strip. SetItems fixes the viewport to a whole number of tiles and resets
 * to the first one. The previous and next buttons compute a pixel start and target and start a 10
 * ms timer; timerEvent moves 15 px per tick until the target, then updates the first visible index
 * and the buttons. A press while a page is running is ignored, so start, target and index always
 * belong to one page.
 */
#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "ui_CloudStorageBuyScrollLeftRight.h"

#include "cloudbuy/CloudBuyResources.h"

#include <QScrollBar>
#include <QSpacerItem>
#include <QTimerEvent>

#include <algorithm>

CCloudStorageBuyScrollLeftRight::CCloudStorageBuyScrollLeftRight(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::CCloudStorageBuyScrollLeftRight),
      m_pSpacer(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding)) {
    InitCloudBuyResources();
    ui->setupUi(this);
    connect(ui->pushButton_pre, &QPushButton::clicked, this, &CCloudStorageBuyScrollLeftRight::slot_btnClickPre);
    connect(ui->pushButton_next, &QPushButton::clicked, this, &CCloudStorageBuyScrollLeftRight::slot_btnClickNext);
}

CCloudStorageBuyScrollLeftRight::~CCloudStorageBuyScrollLeftRight() {
    StopScrollTimer();
    if (ui->horizontalLayout_2->indexOf(m_pSpacer) < 0) delete m_pSpacer;  // else the layout owns it
    delete ui;
}

QWidget* CCloudStorageBuyScrollLeftRight::GetContentWidget() const { return ui->scrollAreaWidgetContents; }

void CCloudStorageBuyScrollLeftRight::SetItems(int itemWidth, int visibleCount, int spacing, QList<QWidget*> items) {
    StopScrollTimer();
    m_nItemWidth = itemWidth;
    m_nVisibleCount = visibleCount;
    m_nSpacing = spacing;
    ui->horizontalLayout_2->setSpacing(spacing);
    // The spacer is taken out and re-added only after the new tiles, so with fewer tiles than
    // visibleCount it sits to their right and keeps them left-aligned.
    ui->horizontalLayout_2->removeItem(m_pSpacer);
    const int width = itemWidth * visibleCount + std::max(visibleCount - 1, 0) * spacing;
    ui->scrollArea->setMinimumWidth(width);
    ui->scrollArea->setMaximumWidth(width);
    m_items = items;
    for (QWidget* item : m_items) ui->horizontalLayout_2->addWidget(item);
    if (m_items.size() < visibleCount) ui->horizontalLayout_2->addItem(m_pSpacer);
    // Paging restarts at the first tile, so previous is hidden either way and next shows only when
    // tiles lie past the first screen.
    if (m_items.size() <= visibleCount) {
        ui->pushButton_pre->hide();
        ui->pushButton_next->hide();
    } else {
        ui->pushButton_pre->hide();
        ui->pushButton_next->show();
    }
    m_nFirst = 0;
    ui->scrollArea->horizontalScrollBar()->setValue(0);
}

void CCloudStorageBuyScrollLeftRight::slot_btnClickPre() {
    if (m_nTimerId != 0) return;
    const int step = m_nItemWidth + m_nSpacing;
    // Backwards, the left edge of the first visible tile is used, because ensureVisible lines it
    // up with the viewport's left side; the target is at most one screen back and never before the
    // first tile.
    m_nStart = step * m_nFirst;
    m_nTarget = step * std::max(m_nFirst - m_nVisibleCount, 0);
    m_nCurrent = m_nStart;
    StartScrollTimer();
}

void CCloudStorageBuyScrollLeftRight::slot_btnClickNext() {
    if (m_nTimerId != 0) return;
    const int step = m_nItemWidth + m_nSpacing;
    // Forwards, the start is the right edge of the last visible tile, because ensureVisible lines
    // it up with the viewport's right side. Example: 5 tiles, 3 visible, step 193: start 564,
    // remaining 2, target 950, and m_nFirst ends at 386/193 = 2.
    m_nStart = step * (m_nFirst + m_nVisibleCount) - m_nSpacing;
    const int remaining = m_items.size() - m_nFirst - m_nVisibleCount;
    m_nTarget = m_nStart + step * (remaining <= m_nVisibleCount ? remaining : m_nVisibleCount);
    m_nCurrent = m_nStart;
    StartScrollTimer();
}

void CCloudStorageBuyScrollLeftRight::StartScrollTimer() {
    StopScrollTimer();
    m_nTimerId = startTimer(10, Qt::CoarseTimer);
}

void CCloudStorageBuyScrollLeftRight::StopScrollTimer() {
    if (m_nTimerId != 0) killTimer(m_nTimerId);
    m_nTimerId = 0;
}

// Scrolls by the least amount that makes the content's column x visible.
void CCloudStorageBuyScrollLeftRight::ScrollTo(int x) { ui->scrollArea->ensureVisible(x, 0, 0, 0); }

void CCloudStorageBuyScrollLeftRight::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nTimerId) return QWidget::timerEvent(event);
    const int step = m_nItemWidth + m_nSpacing;
    if (m_nTarget > m_nStart) {
        m_nCurrent += 15;
        ScrollTo(std::min(m_nCurrent, m_nTarget));
        if (m_nCurrent >= m_nTarget) {
            // The distance in whole steps is the number of tiles paged.
            if (step > 0) m_nFirst += (m_nTarget - m_nStart) / step;
            StopScrollTimer();
            UpdateButtons();
        }
    } else {
        m_nCurrent -= 15;
        ScrollTo(std::max(m_nCurrent, m_nTarget));
        if (m_nCurrent <= m_nTarget) {
            if (step > 0) m_nFirst -= (m_nStart - m_nTarget) / step;
            StopScrollTimer();
            UpdateButtons();
        }
    }
}

void CCloudStorageBuyScrollLeftRight::UpdateButtons() {
    if (m_nFirst < 1) {
        ui->pushButton_pre->hide();
    } else {
        ui->pushButton_pre->show();
        ui->pushButton_pre->setFocus();
    }
    // Next gets focus after previous, so it keeps focus when both are shown.
    if (m_nFirst >= m_items.size() - m_nVisibleCount) {
        ui->pushButton_next->hide();
    } else {
        ui->pushButton_next->show();
        ui->pushButton_next->setFocus();
    }
}
