#pragma once
// One cloud event picture: a still the camera took when it detected something, kept by the
// cloud with a download address and the password that deciphers it.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct STRU_CLOUDIMAGE_INFO {
    QString deviceId;
    qint32 type = 0;
    quint32 time = 0;  // seconds since 1970
    QString imageUrl;
    QString image_pwd;
    quint32 imageExpire = 0;  // seconds since 1970; 0 when the address never expires
};

// A list of pictures as it crosses threads (registered under this name).
typedef QList<STRU_CLOUDIMAGE_INFO> typeCloudImageInfoDatabase;
Q_DECLARE_METATYPE(STRU_CLOUDIMAGE_INFO)
Q_DECLARE_METATYPE(typeCloudImageInfoDatabase)
