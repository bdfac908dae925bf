#pragma once
// The cloud download list: a modal, frameless dialog with one row per download of the manager
// (in the order they were added) and a button that removes the finished and failed ones. The
// main frame opens it from its download button. GUI thread.
#include "shell/popup/UIDlgPopupParentOwner.h"

namespace Ui {
class CUICloudStorageDownload;
}

class CUICloudStorageDownload : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUICloudStorageDownload(QWidget* parent);
    ~CUICloudStorageDownload() override;

    bool IsPointOnControl(const QPoint& point) override;

private slots:
    void slot_btnClickClose();
    void slot_btnClickClearAll();

protected:
    void changeEvent(QEvent* event) override;

private:
    // One row per record of the manager; the empty page when there is none.
    void FillDownloadList();

    Ui::CUICloudStorageDownload* ui;
};
