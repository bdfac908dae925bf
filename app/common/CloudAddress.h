#pragma once
// Addresses from the cloud on the Qt side: every address the cloud hands the client passes
// CheckCloudAddress, with the use it is put to, before anything is read, sent, played or opened
// there. The rule itself (which schemes and hosts each use allows) is in CloudAddressRule.h and is
// shared with the camera engine. Any thread.
#include "app/common/CloudAddressRule.h"

#include <QString>
#include <QUrl>

// Whether url may be used as `use`; on refusal, why (an English sentence with the scheme, never
// the query) in *why. The URL is judged as given: the caller sends exactly the QUrl it checked.
bool CheckCloudAddress(const QUrl& url, ECloudAddressUse use, QString* why = nullptr);
