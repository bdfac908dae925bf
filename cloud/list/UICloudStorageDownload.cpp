/*
 * Dialog that lists the manager's download records as rows; with no records it shows the empty
 * page and disables clear-all. Clear-all has the manager drop its finished downloads, then empties
 * the list and rebuilds it from the records that remain.
 */
#include "cloud/list/UICloudStorageDownload.h"
#include "ui_UICloudStorageDownload.h"

#include "cloud/list/CloudListResources.h"
#include "cloud/list/ListWidgetItemShowCloudStorageDownload.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"

#include <QEvent>
#include <QListWidgetItem>

CUICloudStorageDownload::CUICloudStorageDownload(QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint | Qt::Dialog), ui(new Ui::CUICloudStorageDownload) {
    InitCloudListResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(384, 480);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICloudStorageDownload::slot_btnClickClose);
    connect(ui->pushButton_ClearAll, &QPushButton::clicked, this, &CUICloudStorageDownload::slot_btnClickClearAll);
    FillDownloadList();
}

CUICloudStorageDownload::~CUICloudStorageDownload() { delete ui; }

// Only appends rows; a caller that refills must clear the list first, as slot_btnClickClearAll
// does.
void CUICloudStorageDownload::FillDownloadList() {
    const CloudStorageDownloadList& records = CCloudStorageDownloadMgr::GetInstance()->GetDownloadRecords();
    if (records.empty()) {
        ui->stackedWidget->setCurrentWidget(ui->page_empty);
        ui->pushButton_ClearAll->setEnabled(false);
        return;
    }
    for (const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record : records) {
        auto* item = new QListWidgetItem(ui->listWidget);
        item->setSizeHint(QSize(10, 80));
        // Each row gets its record after it is placed in the list, and from then on follows the
        // manager's signals on its own.
        auto* row = new CListWidgetItemShowCloudStorageDownload(ui->listWidget);
        ui->listWidget->setItemWidget(item, row);
        row->SetCacheInfo(record);
    }
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->pushButton_ClearAll->setEnabled(true);
}

void CUICloudStorageDownload::slot_btnClickClose() { CloseDlg(); }

void CUICloudStorageDownload::slot_btnClickClearAll() {
    CCloudStorageDownloadMgr::GetInstance()->ClearFinishedDownloads();
    ui->listWidget->clear();
    FillDownloadList();
}

// Points on the close button, the list or clear-all count as on a control.
bool CUICloudStorageDownload::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->listWidget, ui->pushButton_ClearAll});
}

void CUICloudStorageDownload::changeEvent(QEvent* event) {
    // The form's texts are reapplied when the language changes.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    CUIDlgPopupParentOwner::changeEvent(event);
}
