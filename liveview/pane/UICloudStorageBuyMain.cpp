#include "liveview/pane/UICloudStorageBuyMain.h"

#include <QHBoxLayout>

CUICloudStorageBuyMain::CUICloudStorageBuyMain(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CUICloudStorageBuyMain::CreateBuyWidget() {
    if (m_pBuyWidget) return;
    // the purchase pages take this place once they are part of the program; until then the
    // page stays empty
    m_pBuyWidget = new QWidget(this);
    m_pBuyWidget->setObjectName("CUICloudStorageBuy");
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
    (void)id;
    // interface 22 belongs to the purchase widget, which has none while the page is empty
    return nullptr;
}
