/*
 * Runs the banner. LoadPictures builds the pictures and their page buttons from the application
 * configuration, reading cached pictures from disk and asking the web-picture cache for the rest,
 * which arrive in slot_WebImageDownloadResult. A dwell timer and a slide timer alternate: the
 * dwell starts the slide, whose 50 ticks advance m_nStep for paintEvent before moving to the next
 * picture. Hovering a page button stops both timers; showing restarts at picture 0 and hiding
 * stops both.
 */
#include "cloudbuy/widgets/UICloudStorageBuyProductsBanner.h"

#include "app/common/LogicTimers.h"
#include "app/common/PictureGuard.h"
#include "cloudbuy/CloudBuyResources.h"
#include "services/session/DeviceInfo.h"
#include "shell/interface/ILogicWebImageCache.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

namespace {

const int kDwellMs = 3000;
const int kSlideTickMs = 10;
// 50 ticks of 10 ms make each slide last about 500 ms.
const int kSlideSteps = 50;
// The slot signature in the form Qt's SLOT() macro produces, used both to connect and to
// disconnect the download results.
const char kResultSlot[] = "1slot_WebImageDownloadResult(bool,QString,QImage)";

ILogicWebImageCache* Cache() { return QueryInterface<ILogicWebImageCache>(GetInterfaceMgr()); }

}  // namespace

CUICloudStorageBuyProductsBanner::CUICloudStorageBuyProductsBanner(QWidget* parent)
    : QWidget(parent), m_pTimers(GetLogicTimerSource()), m_pLayout(new QHBoxLayout(this)) {
    InitCloudBuyResources();
    resize(486, 247);
    m_pLayout->setSpacing(10);
    m_pLayout->setContentsMargins(0, 0, 20, 10);
    m_pLayout->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Connected before LoadPictures so that downloads started there report back to this banner.
    if (ILogicWebImageCache* cache = Cache())
        cache->ConnectWebImageDownloadResult(this, QString::fromLatin1(kResultSlot), true);
    LoadPictures();
}

CUICloudStorageBuyProductsBanner::~CUICloudStorageBuyProductsBanner() {
    StopTimers();
    if (ILogicWebImageCache* cache = Cache())
        cache->ConnectWebImageDownloadResult(this, QString::fromLatin1(kResultSlot), false);
}

QString CUICloudStorageBuyProductsBanner::PcPictureUrl(const QString& url) {
    const int dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    // Example: "img/a.b.png" becomes "img/a.b_pc.png".
    return url.left(dot) + QStringLiteral("_pc") + url.mid(dot);
}

void CUICloudStorageBuyProductsBanner::LoadPictures() {
    const QJsonDocument config = QJsonDocument::fromJson(g_strAppConfigJson.toUtf8());
    // A config that is not an object, or that lacks the images array, leaves the banner without
    // pictures, so it paints white.
    if (!config.isObject()) return;
    const QJsonValue images = config.object().value("data").toObject().value("cloud_storage").toObject().value("images");
    if (!images.isArray()) return;
    for (const QJsonValue& image : images.toArray()) {
        const QJsonValue url = image.toObject().value("url");
        if (!url.isString()) continue;
        const QString pcUrl = PcPictureUrl(url.toString());
        // Entries with no string url, or whose url has no dot, are skipped and get no page button.
        if (pcUrl.isEmpty()) continue;
        STRU_BANNER_PICTURE picture;
        picture.url = pcUrl;
        m_pictures.append(picture);
    }
    ILogicWebImageCache* cache = Cache();
    // Without the cache, the pictures stay in the list but get neither images nor page buttons.
    if (!cache) return;
    for (STRU_BANNER_PICTURE& picture : m_pictures) {
        QString file;
        if (cache->GetCachedImagePath(picture.url, &file)) {
            picture.image = LoadPictureFile(file);  // the cache's file, decoded only within the limits
        } else if (!cache->IsDownloading(picture.url)) {
            cache->DownloadWebImage(picture.url);
        }
        QPushButton* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pushButton"));
        button->setFixedSize(8, 8);
        button->installEventFilter(this);
        button->setStyleSheet(QStringLiteral(
            "QPushButton{border-image:url(:/VQClient/Resources/CloudStorageBuy/cloudstoragebuy_banner_round_unchecked.png);}"
            "QPushButton:checked{border-image:url(:/VQClient/Resources/CloudStorageBuy/"
            "cloudstoragebuy_banner_round_checked.png);}"));
        button->setCheckable(true);
        // Auto-exclusive checkable buttons keep one page button checked, and the event filter lets
        // hovering over them take over the rotation.
        button->setAutoExclusive(true);
        m_pLayout->addWidget(button);
        picture.button = button;
    }
}

void CUICloudStorageBuyProductsBanner::slot_WebImageDownloadResult(bool abSuccess, QString astrUrl, QImage aoImg) {
    // A failed download is ignored, and that picture stays null, so paintEvent skips it.
    if (!abSuccess) return;
    for (STRU_BANNER_PICTURE& picture : m_pictures) {
        // Only the first picture with this URL takes the image.
        if (picture.url == astrUrl) {
            picture.image = aoImg;
            update();
            return;
        }
    }
}

void CUICloudStorageBuyProductsBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_nSliding = 0;
    if (!m_pictures.isEmpty()) {
        m_nCurrent = 0;
        if (m_pictures[0].button) m_pictures[0].button->setChecked(true);
    }
    StartDwell();
}

void CUICloudStorageBuyProductsBanner::hideEvent(QHideEvent* event) {
    StopTimers();
    QWidget::hideEvent(event);
}

void CUICloudStorageBuyProductsBanner::StopTimers() {
    if (m_nDwellTimer) m_pTimers->StopTimer(this, m_nDwellTimer);
    if (m_nSlideTimer) m_pTimers->StopTimer(this, m_nSlideTimer);
    m_nDwellTimer = m_nSlideTimer = 0;
}

void CUICloudStorageBuyProductsBanner::StartDwell() {
    m_nSliding = 0;
    if (m_nDwellTimer) m_pTimers->StopTimer(this, m_nDwellTimer);
    m_nDwellTimer = m_pTimers->StartTimer(this, kDwellMs);
}

void CUICloudStorageBuyProductsBanner::StartSlide() {
    m_nSliding = 1;
    m_nStep = 0;
    if (m_nSlideTimer) m_pTimers->StopTimer(this, m_nSlideTimer);
    m_nSlideTimer = m_pTimers->StartTimer(this, kSlideTickMs);
}

// Exactly the button of index is checked (auto-exclusive buttons cannot be unchecked one by one).
void CUICloudStorageBuyProductsBanner::CheckOnly(int index) {
    for (int i = 0; i < m_pictures.size(); ++i) {
        QPushButton* button = m_pictures[i].button;
        if (!button) continue;
        button->setAutoExclusive(false);
        button->setChecked(i == index);
        button->setAutoExclusive(true);
    }
}

void CUICloudStorageBuyProductsBanner::timerEvent(QTimerEvent* event) {
    if (m_nDwellTimer && event->timerId() == m_nDwellTimer) {
        // The dwell timer is stopped as it fires, and the slide takes over.
        m_pTimers->StopTimer(this, m_nDwellTimer);
        m_nDwellTimer = 0;
        StartSlide();
    } else if (m_nSlideTimer && event->timerId() == m_nSlideTimer) {
        if (m_pictures.isEmpty()) return;
        ++m_nStep;
        update();
        if (m_nStep >= kSlideSteps) {
            m_pTimers->StopTimer(this, m_nSlideTimer);
            m_nSlideTimer = 0;
            // update() only schedules a repaint, and StartDwell sets m_nSliding to 0 before
            // m_nCurrent moves on, so the paint after the last tick shows the new picture still.
            StartDwell();
            // Example: with 3 pictures the index runs 0, 1, 2, 0; with one picture, that picture
            // slides into itself.
            m_nCurrent = (m_nCurrent + 1) % m_pictures.size();
            CheckOnly(m_nCurrent);
        }
    } else {
        QWidget::timerEvent(event);
    }
}

void CUICloudStorageBuyProductsBanner::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    bool drawn = false;
    const int count = m_pictures.size();
    if (m_nSliding == 0) {
        if (m_nCurrent >= 0 && m_nCurrent < count && !m_pictures[m_nCurrent].image.isNull()) {
            painter.drawImage(QRect(0, 0, w, h), m_pictures[m_nCurrent].image);
            drawn = true;
        }
    } else if (m_nCurrent >= 0 && m_nCurrent < count) {
        const QImage& out = m_pictures[m_nCurrent].image;
        const QImage& in = m_pictures[(m_nCurrent + 1) % count].image;
        const int s = m_nStep;
        if (!out.isNull() && !in.isNull()) {
            // Example: w 486 and step 10 give wA = 486*40/50 = 388, so the outgoing picture's
            // right four fifths fill x 0 to 388 and the incoming picture fills the last 98 px.
            const int wA = w * (kSlideSteps - s) / kSlideSteps;
            const int srcA = out.width() * (kSlideSteps - s) / kSlideSteps;
            painter.drawImage(QRect(0, 0, wA, h), out, QRect(out.width() - srcA, 0, srcA, out.height()));
            painter.drawImage(QRect(wA, 0, w - wA, h), in, QRect(0, 0, out.width() * s / kSlideSteps, out.height()));
            drawn = true;
        } else if (!out.isNull()) {
            painter.drawImage(QPoint(0, 0), out);
            drawn = true;
        }
    }
    if (!drawn) painter.fillRect(rect(), Qt::white);
    QWidget::paintEvent(event);
}

bool CUICloudStorageBuyProductsBanner::eventFilter(QObject* watched, QEvent* event) {
    QPushButton* button = qobject_cast<QPushButton*>(watched);
    if (button && event->type() == QEvent::Enter) {
        // Hovering a page button, even mid-slide, stops both timers and jumps straight to that
        // button's picture.
        StopTimers();
        m_nSliding = 0;
        for (int i = 0; i < m_pictures.size(); ++i)
            if (m_pictures[i].button == button) m_nCurrent = i;
        CheckOnly(m_nCurrent);
        update();
    } else if (button && event->type() == QEvent::Leave) {
        // Leaving restarts only the dwell, so the rotation resumes 3 s later from the hovered
        // picture.
        StartDwell();
    }
    // The event is passed on, so the buttons still get their own hover handling.
    return QWidget::eventFilter(watched, event);
}
