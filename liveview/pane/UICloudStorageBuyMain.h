#pragma once
// Page 4 of the right-hand pane: the host of the cloud-storage purchase widget. The pane
// creates a fresh purchase widget each time the page is chosen and discards it when the page
// is left, so that a purchase always starts from the beginning.

#include <QPointer>
#include <QWidget>

class IVQInterface;

class CUICloudStorageBuyMain : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyMain(QWidget* parent = nullptr);

    // Creates the purchase widget once and adds it to the layout.
    void CreateBuyWidget();
    // Schedules the purchase widget for deletion and forgets it.
    void ReleaseBuyWidget();
    // 22 while a purchase widget with that interface exists; null otherwise.
    IVQInterface* GetInterface(int id);

    QWidget* BuyWidget() const { return m_pBuyWidget; }

private:
    QPointer<QWidget> m_pBuyWidget;
};
