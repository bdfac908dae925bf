#include "auxiliary/ads/ADPicture.h"

#include "app/common/PictureGuard.h"
#include "services/stores/ADSDataMgr.h"

#include <QMovie>
#include <QTimerEvent>

CADPicture::CADPicture(int position, QObject* parent) : QObject(parent), m_position(position) {}

CADPicture::~CADPicture() { Clear(); }

void CADPicture::Clear() {
    if (m_nFrameTimer) killTimer(m_nFrameTimer);
    m_nFrameTimer = 0;
    delete m_pMovie;
    m_pMovie = nullptr;
    m_buffer.close();
    m_size = QSize(0, 0);
}

bool CADPicture::Fail() {
    Clear();
    CADSShowMgr::GetInstance()->RemoveAd(m_position);
    CADSDataMgr::GetInstance()->RemoveAd(m_position);
    return false;
}

bool CADPicture::Load() {
    Clear();
    STRU_ADS_SHOW_INFO ad;
    if (!CADSShowMgr::GetInstance()->GetAd(m_position, &ad)) return Fail();
    m_strLink = ad.adsUrl;
    if (m_strLink.isEmpty()) return Fail();
    // The movie decodes on this thread: only a picture whose header tells a size within the
    // limits is given to it.
    QByteArray format;
    if (!ad.localImagePath.isEmpty() && CheckPictureFile(ad.localImagePath, nullptr, &format) == PictureCheck::Ok) {
        m_pMovie = new QMovie(ad.localImagePath, format);
        if (m_pMovie->frameCount() <= 0) {
            delete m_pMovie;
            m_pMovie = nullptr;
        }
    }
    if (!m_pMovie && !ad.imageBytes.isNull() && CheckPicture(ad.imageBytes, nullptr, &format) == PictureCheck::Ok) {
        m_bytes = ad.imageBytes;
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_pMovie = new QMovie(&m_buffer, format);
        if (m_pMovie->frameCount() <= 0) {
            delete m_pMovie;
            m_pMovie = nullptr;
        }
    }
    if (!m_pMovie) return Fail();
    if (m_pMovie->frameCount() > 1) m_nFrameTimer = startTimer(qMax(0, m_pMovie->nextFrameDelay()));
    m_pMovie->jumpToFrame(0);
    m_size = m_pMovie->currentImage().size();
    return true;
}

int CADPicture::CurrentFrame() const { return m_pMovie ? m_pMovie->currentFrameNumber() : -1; }

QImage CADPicture::CurrentImage() const { return m_pMovie ? m_pMovie->currentImage() : QImage(); }

void CADPicture::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nFrameTimer) return;
    killTimer(m_nFrameTimer);
    m_nFrameTimer = 0;
    if (!m_pMovie) return;
    if (!m_pMovie->jumpToNextFrame()) m_pMovie->jumpToFrame(0);
    emit signal_frameChanged();
    m_nFrameTimer = startTimer(qMax(0, m_pMovie->nextFrameDelay()));
}
