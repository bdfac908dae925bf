#pragma once
// The cloud playback logic (interface 19): plays the cloud recordings of one camera, one day at
// a time. GUI thread.
#include "shell/interface/CloudStorageTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QString>

struct STRU_DEVICE_INFO;


class ILogicCameraShowCloudStorage : public IVQInterface {
public:
    enum { kInterfaceId = 19 };

    // Playback states.
    enum {
        StateIdle = 0,
        StateNeedPin = 1,
        StateFetchingVersion = 2,
        StateFirmwareTooOld = 3,
        StateLoading = 4,
        StateOpening = 5,
        StateNotPurchased = 6,
        StateExpired = 7,
        StateLoadFailed = 8,
        StateOpenFailed = 9,
        StateNoRecordings = 10,
        StatePlaying = 11,
        StatePausedByUser = 12,
        StatePausedAuto = 13,
        StateDayEnded = 14,
    };

    // The answer to a PIN check of the played camera, handed on by the device-list logic
    // while the right-hand pane shows cloud playback; error is the transport's error code.
    // Answers for any other camera than the played one are ignored.
    virtual void OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) = 0;

    virtual void StopCloudPlay() = 0;
    // Starts cloud playback of the camera on today's date; fromLiveView tells the live view to
    // come back to the camera afterwards. Nothing by default.
    virtual void StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) {
        (void)device;
        (void)fromLiveView;
    }
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }
    // The camera's firmware version is known (code >= 0 with the version) or could not be had
    // (a negative code, empty text). Calls for another camera than the one played are ignored.
    virtual void UpdateServiceState(QString cameraId, int resultCode, QString version) = 0;

    // Results of the cloud-video requests (interface 20). Nothing by default.
    virtual void OnV5CloudStatsResult(QString uid, bool ok, STRU_CLOUDSTORAGE_STATS stats) {
        (void)uid, (void)ok, (void)stats;
    }
    virtual void OnV5CloudVideosQuickviewResult(QString uid, bool ok, CloudStorageDaySummary days) {
        (void)uid, (void)ok, (void)days;
    }
    virtual void OnV5CloudVideosResult(QString uid, bool ok, CloudStoragePlaylistUrls urls, int purpose, int value1,
                                       int value2, uint value3) {
        (void)uid, (void)ok, (void)urls, (void)purpose, (void)value1, (void)value2, (void)value3;
    }
    virtual void OnCloudVideosM3U8Result(QString uid, bool ok, QVector<STRU_CLOUDSTORAGE_M3U8_INFO> playlists) {
        (void)uid, (void)ok, (void)playlists;
    }
    virtual void OnDeleteV5CloudVideosResult(QString uid, bool ok, QDateTime start, QDateTime end, uint tag) {
        (void)uid, (void)ok, (void)start, (void)end, (void)tag;
    }

    // Playback control, as the page and its ruler use it. Nothing by default.
    // The id of the camera being played; empty before the first.
    virtual QString GetCurrentDeviceId() const { return QString(); }
    virtual QDate GetPlayDay() const { return QDate(); }
    virtual int GetState() const { return StateIdle; }
    // Plays from a time; another day loads that day first.
    virtual void SeekToTime(const QDateTime& time) { (void)time; }
    // play false pauses (byUser: the user's pause, else an automatic one); true resumes.
    virtual void SetPlaying(bool play, bool byUser) { (void)play, (void)byUser; }
    // Pauses while the user selects a time window.
    virtual void SuspendPlayback() {}
    // 1, 4, 8, 16 or 32.
    virtual void SetPlaySpeed(int speed) { (void)speed; }
    virtual int GetPlaySpeed() const { return 1; }
    virtual void SetListen(bool on) { (void)on; }
    // Recorded seconds (speed-1 playlist of the play day) inside [start, end].
    virtual uint GetRecordedSeconds(const QDateTime& start, const QDateTime& end) const {
        (void)start, (void)end;
        return 0;
    }
    // Deletes a window of recordings; seconds is what it holds.
    virtual void DeleteCloudVideos(QDateTime start, QDateTime end, uint seconds) { (void)start, (void)end, (void)seconds; }

    // What the page asks of the camera being played. Nothing by default.
    // A copy of the camera's record; false (and device unchanged) before the first camera.
    virtual bool GetCurrentDevice(STRU_DEVICE_INFO& device) const {
        (void)device;
        return false;
    }
    // Turns the ruler to playing, closes the player and asks for the service state again.
    virtual void ReloadService() {}
    // The day to play next.
    virtual void SetPlayDay(const QDate& day) { (void)day; }
    // Where the next playback of the day starts.
    virtual void SetStartPoint(const STRU_CLOUDSTORAGE_PLAY_FROM& from) { (void)from; }
    // The service state, recorded days and day of the camera being played.
    virtual const STRU_CLOUDSTORAGE_CAMERA& GetCameraRecord() const {
        static const STRU_CLOUDSTORAGE_CAMERA none;
        return none;
    }
    // The days of the service's start and end.
    virtual void GetServiceDates(QDate* first, QDate* last) const { (void)first, (void)last; }

protected:
    ~ILogicCameraShowCloudStorage() = default;
};
