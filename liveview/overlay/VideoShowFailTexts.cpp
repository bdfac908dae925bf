/*
 * Supplies helpers shared by the single view's and the grid cells' state overlays. They cover the
 * translatable failure messages, chosen by offline flag and error code, and the connecting
 * animation's per-frame style sheet. The background picture comes from the frame-image interface:
 * a PIN placeholder, a cached frame, or a placeholder while the frame is requested, with the
 * answer delivered to the owner's slot. Further helpers paint that background, mask a grab of the
 * live video, and store the video's last frame with the frame-image logic.
 */
#include "liveview/overlay/VideoShowFailTexts.h"

#include "camera/render/UICameraShowWidget.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>


namespace {
// Marked for extraction only; the lookup happens in ConnectFailMessage with the caller's context.
const char* const kOffline = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "The camera is offline, please reconnect it");
const char* const kOfflineFormat = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "%1(%2)");
const char* const kTooMany = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne",
                                               "Connection to this camera exceeded allowable limit\nPlease try again later(%1)");
const char* const kFailed = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "The camera connection failed\nplease reconnect it(%1)");
// Registers the same four sources under the grid item's context, so ConnectFailMessage called with
// that context can find their translations.
[[maybe_unused]] const char* const kGroupTexts[] = {
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "The camera is offline, please reconnect it"),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "%1(%2)"),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem",
                      "Connection to this camera exceeded allowable limit\nPlease try again later(%1)"),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "The camera connection failed\nplease reconnect it(%1)"),
};
}  // namespace

namespace liveview {

QString ConnectImgStyle(int index) {
    // Zero-pads the index to five decimal digits: index 7 gives zp_jizai_00007.png.
    return QStringLiteral("border-image: url(:/camera_connect_imgs/Resources/camera_connect_imgs/zp_jizai_%1.png);")
        .arg(index, 5, 10, QLatin1Char('0'));
}

QString ConnectFailMessage(const char* context, bool offline, int code) {
    // Offline wins over any code: the translated offline text goes into "%1(%2)", so code -1 gives
    // the offline sentence followed by "(-1)".
    if (offline)
        return QCoreApplication::translate(context, kOfflineFormat)
            .arg(QCoreApplication::translate(context, kOffline), QString::number(code));
    // Only these three codes select the limit text; every other code gets the generic failure.
    if (code == -3101 || code == -3029 || code == -48)
        return QCoreApplication::translate(context, kTooMany).arg(code);
    return QCoreApplication::translate(context, kFailed).arg(code);
}

namespace {
// The leading 1 is the prefix Qt's SLOT macro adds, so this string equals
// SLOT(slot_updateCameraShowFailBkImg(QString,QImage)).
const char* const kFrameResultSlot = "1slot_updateCameraShowFailBkImg(QString,QImage)";
}  // namespace

bool LoadFailBackgroundImage(QObject* owner, const QString& deviceId, bool hasPincode, QImage* image,
                             bool* resultConnected) {
    // Without the interface the caller's image stays as it was and the caller skips its repaint.
    auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr());
    if (!frames) return false;
    // A camera with a PIN never uses its cached frame and triggers no request.
    if (hasPincode) {
        *image = frames->MakeFrameImage(FrameImageKindPinCode);
        return true;
    }
    QImage cached;
    if (frames->GetCachedFrameImage(FrameImageKindFull, deviceId, &cached)) {
        *image = cached;
        return true;
    }
    *image = frames->MakeFrameImage(FrameImageKindFull);
    // The caller-held flag keeps the connection to one per owner across repeated loads.
    if (!*resultConnected) {
        frames->ConnectFrameImageResult(FrameImageKindFull, owner, QString::fromLatin1(kFrameResultSlot));
        *resultConnected = true;
    }
    frames->RequestFrameImage(FrameImageKindFull, deviceId);
    return true;
}

void DisconnectFailBackgroundImage(QObject* owner) {
    // Uses the same slot string as the connection, so the pair matches.
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()))
        frames->DisconnectFrameImageResult(FrameImageKindFull, owner, QString::fromLatin1(kFrameResultSlot));
}

void PaintFailBackgroundImage(QWidget* widget, const QImage& image) {
    if (image.isNull()) return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Scales to the widget's rectangle without keeping the aspect ratio.
    painter.drawImage(widget->rect(), image);
}

QImage MaskedVideoFrame(CUICameraShowWidget* video) {
    QImage image = video->GrabVideoFrame();
    if (image.isNull()) return image;
    QPainter painter(&image);
    // The mask is stretched over the whole frame, whatever the frame's size.
    painter.drawImage(image.rect(), QImage(QStringLiteral(":/VQClient/Resources/videodefault_mask.png")));
    return image;
}

void SaveLastVideoFrame(CUICameraShowWidget* video, const QString& deviceId) {
    // Checked before locking, so nothing needs unlocking on this return.
    if (!video->HasVideoFrame()) return;
    int width = 0, height = 0, size = 0;
    bool yuv = false;
    const uint8_t* data = video->LockVideoFrame(width, height, size, yuv);
    // Every early return after the lock unlocks first. The PIN check comes after the lock, so a
    // PIN camera's frame is never copied.
    if (!data || width <= 0 || height <= 0 || size <= 0 || CVQUserInfoMgr::GetInstance()->IsDeviceHasPincode(deviceId)) {
        video->UnlockVideoFrame();
        return;
    }
    // QByteArray copies the bytes, so the buffer can be unlocked before the save.
    const QByteArray bytes(reinterpret_cast<const char*>(data), size);
    video->UnlockVideoFrame();
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()))
        frames->SaveCameraOneFrame(deviceId, bytes, width, height, yuv);
}

}  // namespace liveview
