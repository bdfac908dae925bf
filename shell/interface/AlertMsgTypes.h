#pragma once
// The records in which an alert travels: as a cloud reply gives it and the alert store writes
// it, as the store reads it back for the alert pages, and as a deleted-alert key of the maker's
// cloud. Kind codes (field `type`): 1 motion, 2 human figure, 3 gesture, 4 baby crying,
// 5 motion tracking, 6 panorama, 7 abnormal sound, 8 photo, 9 video notification, 10 motion
// clip, 11 other. In kind lists 0 alone stands for every kind.
#include <QDate>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One alert as a reply parser produces it (picture URLs and keys as one text each, "," between).
struct STRU_ALERTMSG_HTTP_INFO {
    QString deviceId;
    int type = 11;
    bool isMessageType = false;  // no clip: a picture-only message
    uint time = 0;               // Unix seconds (motion clips: start)
    QString msg;                 // motion clips: the clip id in decimal
    QString videoUrl;
    uint videoExpire = 0;        // Unix seconds after which the links are not fetched
    QString videoImageUrl;
    QString video_pwd;
    QString pic_pwd;
    uint timeOriginal = 0;       // motion clips: end
};

// One alert as the store reads it back and the pages hold it.
struct STRU_ALERTMSG_INFO {
    QString deviceId;
    int type = 11;
    bool isMessageType = false;
    uint time = 0;
    QString msg;
    QString videoUrl;
    uint videoExpire = 0;
    QStringList videoImageUrls;
    QString video_pwd;
    QStringList pic_pwds;  // entry i is the key of picture i
    uint timeOriginal = 0;
    bool watched = false;
};

typedef QList<STRU_ALERTMSG_INFO> typeAlertMsgInfo;

// One row of the alert list model.
struct STRU_VQLOGIC_ALERTMSG_INFO_UI : STRU_ALERTMSG_INFO {
    QString deviceName;
    QImage image;
    int imageRequested = 0;
};

// One entry of the maker's cloud's list of deleted alerts.
struct STRU_ALERTMSG_DEL_INFO {
    QString deviceId;
    int type = 11;
    uint time = 0;
    int category = 0;  // 0 the user's own camera, otherwise a camera shared with the user
};

Q_DECLARE_METATYPE(STRU_ALERTMSG_INFO)
Q_DECLARE_METATYPE(typeAlertMsgInfo)
Q_DECLARE_METATYPE(STRU_VQLOGIC_ALERTMSG_INFO_UI)
