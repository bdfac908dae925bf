#pragma once
// Texts and looks shared by the state overlays of the single view and of the grid cells.

#include <QString>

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

// Style sheet of the refresh buttons (left half normally, right half on hover and pressed).
QString RetryButtonStyle();

}  // namespace liveview
