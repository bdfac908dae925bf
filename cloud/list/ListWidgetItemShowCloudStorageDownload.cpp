/*
 * One row of the cloud download list, bound to the single download key that SetCacheInfo stores.
 * The manager's cache-change and progress signals reach every row, and each slot compares the key,
 * so only the matching row updates. The speed label runs a one-second timer only while it is
 * shown, and UpdateDownloadState shows it only in the downloading state. Buttons pass the key to
 * the manager and leave the display to the next cache signal.
 */
#include "cloud/list/ListWidgetItemShowCloudStorageDownload.h"
#include "ui_ListWidgetItemShowCloudStorageDownload.h"

#include "services/session/VQUserInfoMgr.h"
#include "shell/common/WidgetHelpers.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimerEvent>

namespace {

CCloudStorageDownloadMgr* Mgr() { return CCloudStorageDownloadMgr::GetInstance(); }

// Slot signatures as strings for ConnectDownloadSignals; the destructor passes the same strings,
// so they must match the slot declarations exactly.
const char* const kCacheSlot = SLOT(slot_downloadItemCacheChagne(STRU_CLOUDSTORAGEDOWNLOAD_CACHE));
const char* const kProgressSlot =
    SLOT(slot_downloadItemDownloadingChange(STRU_CLOUDSTORAGEDOWNLOAD_KEY, STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO));

}  // namespace

CListWidgetItemShowCloudStorageDownload::CListWidgetItemShowCloudStorageDownload(QWidget* parent)
    : QWidget(parent), ui(new Ui::CListWidgetItemShowCloudStorageDownload) {
    ui->setupUi(this);
    connect(ui->pushButton_refresh, &QPushButton::clicked, this,
            &CListWidgetItemShowCloudStorageDownload::slot_btnClickRetry);
    connect(ui->pushButton_openDir, &QPushButton::clicked, this,
            &CListWidgetItemShowCloudStorageDownload::slot_btnClickOpenDir);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this,
            &CListWidgetItemShowCloudStorageDownload::slot_btnClickCancel);
    // The first argument is true here and false in the destructor; the second pairs the cache slot
    // with true and the progress slot with false.
    Mgr()->ConnectDownloadSignals(true, true, this, kCacheSlot);
    Mgr()->ConnectDownloadSignals(true, false, this, kProgressSlot);
    // The speed label's visibility starts and stops the speed timer; the name and time labels are
    // re-elided when they resize.
    ui->label_downloadSpeed->installEventFilter(this);
    ui->label_downloadName->installEventFilter(this);
    ui->label_time->installEventFilter(this);
}

CListWidgetItemShowCloudStorageDownload::~CListWidgetItemShowCloudStorageDownload() {
    Mgr()->ConnectDownloadSignals(false, true, this, kCacheSlot);
    Mgr()->ConnectDownloadSignals(false, false, this, kProgressSlot);
    delete ui;
}

// Whole units, rounded down: 1500 gives 1500/1024 = 1, so "1KB/s"; 3000000 gives 2929 KB and then
// "2MB/s". Any value below 1024, negative ones too, prints as bytes.
QString CListWidgetItemShowCloudStorageDownload::SpeedText(int v) {
    if (v < 1024) return QStringLiteral("%1B/s").arg(v);
    if (v < 1048576) return QStringLiteral("%1KB/s").arg(v / 1024);
    return QStringLiteral("%1MB/s").arg(v / 1024 / 1024);
}

void CListWidgetItemShowCloudStorageDownload::SetCacheInfo(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record) {
    m_key = record.key;
    STRU_DEVICE_INFO device;
    CVQUserInfoMgr::GetInstance()->GetDeviceInfo(m_key.cameraId, &device);
    // An empty camera name falls back to the translated default name.
    const QString name = device.name.isEmpty() ? tr("lang_keyword_defaultcameraname") : QString("%1").arg(device.name);
    SetLabelElidedText(ui->label_downloadName, name, 0);
    const QString format = QStringLiteral("MM/dd hh:mm:ss");
    // Start and end are seconds since the epoch, shown in local time as MM/dd hh:mm:ss and joined
    // by a dash.
    const QString span = QStringLiteral("%1-%2").arg(
        QDateTime::fromSecsSinceEpoch(qint64(m_key.startTime)).toString(format),
        QDateTime::fromSecsSinceEpoch(qint64(m_key.endTime)).toString(format));
    SetLabelElidedText(ui->label_time, span, 0);
    UpdateDownloadState(record);
}

void CListWidgetItemShowCloudStorageDownload::UpdateDownloadState(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record) {
    bool speed = false, bar = false, openDir = false, cancel = false, retry = false;
    int value = 0;
    // Waiting shows an empty bar and cancel; downloading adds the speed label and the manager's
    // current progress; finished shows only open-folder and sets a hidden bar to 100; stopped
    // shows only retry.
    switch (record.state) {
    case STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting:
        ui->label_downloadState->setText(tr("Waiting for download"));
        bar = cancel = true;
        break;
    case STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateDownloading:
        ui->label_downloadState->setText(tr("Download in progress"));
        speed = bar = cancel = true;
        value = Mgr()->GetDownloadProgress(record.key);
        break;
    case STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished:
        ui->label_downloadState->setText(tr("Download complete"));
        openDir = true;
        value = 100;
        break;
    case STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped:
        ui->label_downloadState->setText(tr("Download failed"));
        retry = true;
        break;
    // An unknown state returns before any widget is touched, so the row keeps what it showed.
    default: return;
    }
    // Showing or hiding the speed label here is what starts or stops the speed timer through
    // eventFilter.
    ui->label_downloadSpeed->setVisible(speed);
    ui->progressBar->setValue(value);
    ui->progressBar->setVisible(bar);
    ui->pushButton_openDir->setVisible(openDir);
    ui->pushButton_cancel->setVisible(cancel);
    ui->pushButton_refresh->setVisible(retry);
}

void CListWidgetItemShowCloudStorageDownload::slot_downloadItemCacheChagne(STRU_CLOUDSTORAGEDOWNLOAD_CACHE record) {
    // Every row receives every change, and the key decides which row reacts.
    if (record.key == m_key) UpdateDownloadState(record);
}

void CListWidgetItemShowCloudStorageDownload::slot_downloadItemDownloadingChange(
    STRU_CLOUDSTORAGEDOWNLOAD_KEY key, STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO info) {
    // Moves only the bar; the state text and buttons wait for the cache signal.
    if (key == m_key) ui->progressBar->setValue(info.progress);
}

// The button handlers only ask the manager; the row changes when the manager's cache signal comes
// back.
void CListWidgetItemShowCloudStorageDownload::slot_btnClickRetry() { Mgr()->RetryDownload(m_key); }

void CListWidgetItemShowCloudStorageDownload::slot_btnClickOpenDir() { Mgr()->OpenDownloadFolder(m_key); }

void CListWidgetItemShowCloudStorageDownload::slot_btnClickCancel() { Mgr()->StopDownload(m_key); }

void CListWidgetItemShowCloudStorageDownload::UpdateSpeedText() {
    ui->label_downloadSpeed->setText(SpeedText(Mgr()->GetDownloadSpeed(m_key)));
}

void CListWidgetItemShowCloudStorageDownload::StartSpeedTimer() {
    // Stopping first keeps a repeated Show from leaving an older timer running.
    StopSpeedTimer();
    m_speedTimer = startTimer(1000);
}

void CListWidgetItemShowCloudStorageDownload::StopSpeedTimer() {
    if (!m_speedTimer) return;
    killTimer(m_speedTimer);
    m_speedTimer = 0;
}

bool CListWidgetItemShowCloudStorageDownload::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->label_downloadSpeed) {
        if (event->type() == QEvent::Show) {
            UpdateSpeedText();
            StartSpeedTimer();
        } else if (event->type() == QEvent::Hide) {
            StopSpeedTimer();
        }
    } else if ((watched == ui->label_downloadName || watched == ui->label_time) && event->type() == QEvent::Resize) {
        RefreshLabelElidedText(static_cast<QLabel*>(watched), 0);
    }
    // Events are never consumed here.
    return QWidget::eventFilter(watched, event);
}

void CListWidgetItemShowCloudStorageDownload::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_speedTimer) {
        UpdateSpeedText();
        return;
    }
    QWidget::timerEvent(event);
}

// Draws the style's widget primitive so a style-sheet background shows on this plain QWidget
// subclass.
void CListWidgetItemShowCloudStorageDownload::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
