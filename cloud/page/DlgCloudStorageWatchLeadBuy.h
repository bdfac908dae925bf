#pragma once
// The renew prompt of the cloud playback page: a translucent strip along the bottom of the
// video with a text, a Renew link and a close button. Type 0: the service has expired; 1: it
// ends soon. It reports the user's choice and deletes itself when closed.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QSize>

#include <memory>

namespace Ui {
class CDlgCloudStorageWatchLeadBuy;
}

class CDlgCloudStorageWatchLeadBuy : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    CDlgCloudStorageWatchLeadBuy(int type, QWidget* parent = nullptr);
    ~CDlgCloudStorageWatchLeadBuy() override;

    void SetPromptText(QString text);
    QString PromptText() const;
    void SetRenewVisible(bool visible);
    bool IsRenewVisible() const;
    // Only the height is used.
    QSize GetPromptSize() const { return QSize(0, 24); }
    int Type() const { return m_type; }

signals:
    // toBuy: the Renew link was clicked; false: the close button.
    void signal_closeme(bool toBuy, int type);

public slots:
    void slot_btnClickClose();
    void slot_btnClickToBuy();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::CDlgCloudStorageWatchLeadBuy> ui;
    int m_type;
};
