/*
 * Hosts at most one purchase window in a zero-margin horizontal layout: CreateBuyWidget makes it
 * when none exists, ReleaseBuyWidget removes it and schedules its deletion, and GetInterface hands
 * it out as interface 22 only in between.
 */
#include "liveview/pane/UICloudStorageBuyMain.h"

#include "cloudbuy/window/UICloudStorageBuy.h"

#include <QHBoxLayout>

CUICloudStorageBuyMain::CUICloudStorageBuyMain(QWidget* parent) : CStyledWidget(parent) {
    setWindowTitle(QStringLiteral("CUICloudStorageBuyMain"));  // an embedded pane: the title is never shown
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CUICloudStorageBuyMain::CreateBuyWidget() {
    if (m_pBuyWidget) return;
    m_pBuyWidget = new CUICloudStorageBuy(this);
    layout()->addWidget(m_pBuyWidget);
}

void CUICloudStorageBuyMain::ReleaseBuyWidget() {
    if (!m_pBuyWidget) return;
    layout()->removeWidget(m_pBuyWidget);
    m_pBuyWidget->hide();
    m_pBuyWidget->deleteLater();
    m_pBuyWidget = nullptr;
}

IVQInterface* CUICloudStorageBuyMain::GetInterface(int id) {
    // The guarded pointer also reads null once the window is deleted by another route.
    if (id != IUICloudStorageBuy::kInterfaceId || !m_pBuyWidget) return nullptr;
    return static_cast<IUICloudStorageBuy*>(m_pBuyWidget.data());
}
