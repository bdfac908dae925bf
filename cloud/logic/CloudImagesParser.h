#pragma once
// The cloud's picture-list reply (GET v5/cloud/images): "code" "20000" and an "images" array
// of {type, url, password}. A picture's time is the last "yyyyYMMMddDhhHmmMssS" stamp in its
// URL (local time); its expiry is the URL's "Expires" query item (0 when there is none).
// Safe on any thread.
#include "shell/interface/CloudImageTypes.h"

#include <QString>

// False for empty text, text that is not JSON, and a "code" other than "20000"; otherwise
// true, with every usable element appended to out in reply order (elements without a type,
// URL, password or time stamp are skipped).
bool ParseCloudImagesJson(const QString& deviceId, const QString& json, typeCloudImageInfoDatabase* out);

// The time stamp of a picture URL in seconds since 1970; false when it has none.
bool CloudImageTimeFromUrl(const QString& url, quint32* out);
// The URL's "Expires" item as an unsigned number; 0 when missing or not a number.
quint32 CloudImageExpiryFromUrl(const QString& url);
