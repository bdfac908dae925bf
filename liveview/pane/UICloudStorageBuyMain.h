#pragma once
// Page 4 of the right-hand pane: the host of the purchase window (CUICloudStorageBuy). The pane
// creates a fresh purchase window each time the page is chosen and releases it when the page
// is left, so that every visit starts with fresh data and fresh requests. GUI thread only.

#include <QPointer>
#include <QWidget>

class IVQInterface;
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "shell/chrome/FramelessChrome.h"

class CUICloudStorageBuyMain : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyMain(QWidget* parent = nullptr);

    // Creates the purchase window, when none exists, and adds it to the layout.
    void CreateBuyWidget();
    // Schedules the purchase window for deletion and forgets it at once.
    void ReleaseBuyWidget();
    // 22: the purchase window while one exists; null otherwise and for every other id.
    IVQInterface* GetInterface(int id);

    CUICloudStorageBuy* BuyWidget() const { return m_pBuyWidget; }

private:
    QPointer<CUICloudStorageBuy> m_pBuyWidget;
};
