#pragma once
// Texts and looks shared by the state overlays of the single view and of the grid cells.

#include <QString>

class CUICameraShowWidget;
class QImage;
class QObject;
class QWidget;

// Kinds of pictures of the frame-image logic used as backgrounds.
enum { FrameImageKindFull = 5, FrameImageKindPinCode = 7 };

namespace liveview {

// Number of pictures of the connecting animation, and the time each is shown.
constexpr int kConnectImgCount = 40;
constexpr int kConnectImgIntervalMs = 100;

// Style sheet of the connecting animation's picture for frame 0 to 39.
QString ConnectImgStyle(int index);

// The message of a failed connection, translated in the given context: the offline text, the
// too-many-connections text for codes -3101, -3029 and -48, otherwise the generic failure;
// each ends in the code in brackets.
QString ConnectFailMessage(const char* context, bool offline, int code);

// The overlay's background: the PIN-entry placeholder when the camera has a PIN, otherwise the
// camera's cached full frame, or the full-frame placeholder while the frame-image logic is asked
// for the camera's frame (its answer goes to the owner's slot_updateCameraShowFailBkImg, connected
// once: *resultConnected). False, image untouched, without a frame-image logic.
bool LoadFailBackgroundImage(QObject* owner, const QString& deviceId, bool hasPincode, QImage* image,
                             bool* resultConnected);
// Disconnects the owner's slot_updateCameraShowFailBkImg from the frame-image logic's answers.
void DisconnectFailBackgroundImage(QObject* owner);
// Paints the background scaled over the whole widget (nothing while it is null).
void PaintFailBackgroundImage(QWidget* widget, const QImage& image);
// The video widget's current picture under the dark mask, as the overlay's background; a null
// image while the widget holds no complete picture.
QImage MaskedVideoFrame(CUICameraShowWidget* video);
// Hands the video widget's current picture to the frame-image logic as the camera's last frame;
// pictures of cameras with a PIN code are never stored.
void SaveLastVideoFrame(CUICameraShowWidget* video, const QString& deviceId);

}  // namespace liveview
