#pragma once
// Where the client keeps its files, and the settings file Set.ini.
//
// Two roots:
//   data root  QStandardPaths::GenericDataLocation + "/OMDeskClient/"
//              (normally $XDG_DATA_HOME/OMDeskClient/ or ~/.local/share/OMDeskClient/)
//   temp root  QDir::tempPath() + "/OMDeskClient/" ($TMPDIR/OMDeskClient/ or /tmp/OMDeskClient/)
// Both are read anew on every call, so a test that sets XDG_DATA_HOME and TMPDIR before its
// first call gets everything under its own folder.
//
// Each getter returns a full path and creates the folders on its way (mode 0700, outside in;
// an existing folder, or one that cannot be made, is no error: the caller finds out when it
// opens its file). Camera ids and names from the cloud pass through SafeFileName first, so a
// returned path always stays inside its folder. The getters keep no state and may be called
// from any thread.

#include <QString>
#include <QtGlobal>

// <temp>/OMDeskClient/
QString GetTempDirPath();
// <temp>/OMDeskClient/logs/
QString GetLogDirPath();
// <data>/OMDeskClient/
QString GetDataRootPath();
// <root>users/<uid>/
QString GetUserDirPath(qint64 uid);
// <root>users/photos/<name>/
QString GetUserPhotoDirPath(const QString& name);
// <user>lastframes/lastframes.dat
QString GetLastFramesDatPath(qint64 uid);
// <user>lastframes/imgs/<camera id>.png
QString GetLastFrameImagePath(qint64 uid, const QString& cameraId);
// <user>lastframes/imgs/<camera id>_tumb.png
QString GetLastFrameThumbPath(qint64 uid, const QString& cameraId);
// <root>CefCache/
QString GetCefCachePath();
// <root>pincodeerrorcount.dat
QString GetPinCodeErrorCountPath();
// <root>update/
QString GetUpdateDirPath();
// <root>cameratnpinfo.dat
QString GetCameraTnpInfoPath();
// <root>videoresulotion.dat
QString GetVideoResolutionPath();
// <root>ADS/ADS.dat
QString GetADSDatPath();
// <root>ADS/Images/
QString GetADSImageDirPath();
// <user>alertmsg/alertmsg.db
QString GetAlertMsgDbPath(qint64 uid);
// <user>alertmsg/alertvideo.mp4
QString GetAlertMsgVideoPath(qint64 uid);
// <root>users/cameragroups/<uid>.dat
QString GetCameraGroupsPath(qint64 uid);
// <user>CloudStorageDownloadInfo.dat
QString GetCloudStorageDownloadInfoPath(qint64 uid);
// <root>WebImageDownload/
QString GetWebImageDownloadDirPath();
// <user>CloudStorageLastTipBuy.dat
QString GetCloudStorageLastTipBuyPath(qint64 uid);
// <user>CloudStorage/cloudimages.db
QString GetCloudImagesDbPath(qint64 uid);
// <root>Set.ini
QString GetSetIniPath();

// One file or folder name of the client's own files made from an outside value (camera id,
// device id, account name); the names of files the user saves are made by ShownNameAsFileName. Letters, digits and "-", ".", "_", "~" stay as they are (real camera ids are
// unchanged); every other byte of the UTF-8 text becomes "%XX", and a name of only dots has
// its dots encoded too, so the result never contains "/" and is never "." or "..".
// Distinct inputs give distinct names.
QString SafeFileName(const QString& name);

// The part of a file name that carries a name from the cloud as the user sees it (a camera's
// name in the names of snapshots, recordings, cloud downloads and saved alert clips). The name
// stays as shown, spaces and letters of every script included; only what a file name cannot
// hold, or what makes it unsafe, is replaced by "_":
//   - path separators "/" and "\", NUL and the other control characters, unpaired surrogates;
//   - the characters Windows file systems cannot hold (: * ? " < > |), as save folders may
//     lie on such a drive;
//   - invisible format characters (direction overrides and the like, which can disguise a
//     file's type), but not the zero-width joiner and non-joiner that scripts and emoji use;
//   - every leading dot (no hidden file, never "." or "..").
// An empty result becomes "_". A name longer than maxBytes bytes of UTF-8 is cut at the end of
// the last whole character (grapheme) that fits.
constexpr int kMaxShownNameBytes = 150;
QString ShownNameAsFileName(const QString& shownName, int maxBytes = kMaxShownNameBytes);

// Set.ini: keys at the top level, values as text; the file is opened anew for each call.
// True with out = the value when the key holds one (an empty value counts); false with out
// untouched otherwise.
bool ReadSetIni(const QString& key, QString& out);
void WriteSetIni(const QString& key, const QString& value);
// The enciphered values (ReadSetIniEncrypted, WriteSetIniEncrypted) are in app/crypto/CryptoHelpers.h.

// "Config/" + name of <executable dir>/set/config.ini; empty when missing or unreadable.
QString ReadConfigValue(const QString& name);

// A deployment setting: the environment variable `key` when it is set and non-empty, else the
// Set.ini key of the same name. Used for hosts and keys that tests and the demo override
// (see app/region/LocationLanguage.h and app/crypto/CryptoHelpers.h).
bool ReadEnvOrSetIni(const QString& key, QString& out);
