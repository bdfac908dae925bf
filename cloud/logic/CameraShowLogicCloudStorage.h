#pragma once
// The cloud playback logic (interface 19): plays the cloud recordings of one camera, one day at
// a time. It asks the cloud-video requests (interface 20) for the camera's service state, its
// recorded days and the day's playlists, plays one continuous group of recording at a time
// through the engine's media player, skips the gaps between groups, and keeps the page
// (interface 18) and its ruler in step. Owned by the main window.
//
// Threads: every operation runs on the GUI thread, except the player's reports
// (pbase::VQPlayViewHandler), which arrive on the player's threads. Those turn into queued
// signals to this object's slots, except pictures, which go straight to the page's
// ShowVideoFrame on the player's thread. The state (an atomic) and the last reported position
// (under a lock) are shared with the player's threads; the page pointer is set once, before any
// player.
#include "pbase/media/VQPlayView.h"
#include "services/session/DeviceInfo.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

class IUIVQCloudStorageWatch;
class IUIVQVideoShowOneCloudStorageControl;

class CCameraShowLogicCloudStorage : public QObject,
                                     public ILogicCameraShowCloudStorage,
                                     public pbase::VQPlayViewHandler {
    Q_OBJECT
public:
    explicit CCameraShowLogicCloudStorage(QObject* parent = nullptr);
    ~CCameraShowLogicCloudStorage() override;

    // Looks the page (interface 18) up once and keeps it. The main window calls it at start-up.
    void AttachWatchUI();

    // ILogicCameraShowCloudStorage
    void OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) override;
    void StopCloudPlay() override;
    void StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) override;
    void OnKeyboardControl(int key, bool pressed) override;
    void UpdateServiceState(QString cameraId, int resultCode, QString version) override;
    void OnV5CloudStatsResult(QString uid, bool ok, STRU_CLOUDSTORAGE_STATS stats) override;
    void OnV5CloudVideosQuickviewResult(QString uid, bool ok, CloudStorageDaySummary days) override;
    void OnV5CloudVideosResult(QString uid, bool ok, CloudStoragePlaylistUrls urls, int purpose, int group,
                               int startOffset, uint counter) override;
    void OnCloudVideosM3U8Result(QString uid, bool ok, QVector<STRU_CLOUDSTORAGE_M3U8_INFO> playlists) override;
    void OnDeleteV5CloudVideosResult(QString uid, bool ok, QDateTime start, QDateTime end, uint tag) override;

    STRU_DEVICE_INFO GetCurrentDevice() const { return m_device; }
    bool GetCurrentDevice(STRU_DEVICE_INFO& device) const override;
    QString GetCurrentDeviceId() const override { return m_device.uid; }
    void SetStartPoint(const STRU_CLOUDSTORAGE_PLAY_FROM& from) override { m_startPoint = from; }
    // Turns the ruler to playing, closes the player and asks for the service state again.
    void ReloadService() override;
    // Loads the play day's playlists (or shows that it has none).
    void LoadPlayDay();
    void SetPlayDay(const QDate& day) override;
    QDate GetPlayDay() const override { return m_record.day.day; }
    // 1, 4, 8, 16 or 32; a change replays from the ruler's cursor.
    void SetPlaySpeed(int speed) override;
    int GetPlaySpeed() const override { return m_speed; }
    void SetListen(bool on) override;
    void SeekToTime(const QDateTime& time) override;
    void SetPlaying(bool play, bool byUser) override;
    void SuspendPlayback() override;
    // Deletes a window of recordings, cut to the day's recorded span.
    void DeleteCloudVideos(QDateTime start, QDateTime end, uint seconds) override;
    // Recorded seconds of the speed-1 playlist inside [start, end].
    uint GetRecordedSeconds(const QDateTime& start, const QDateTime& end) const override;
    const STRU_CLOUDSTORAGE_CAMERA& GetCameraRecord() const override { return m_record; }
    void GetServiceDates(QDate* first, QDate* last) const override;

    void SetState(int state);
    int GetState() const override { return m_state.load(); }
    // The ruler time of a player position (seconds) in the open group; invalid outside it.
    QDateTime PositionToTime(float position) const;
    void PlayFromTime(const QDateTime& time) { PlayFrom(time); }
    // Stops and deletes the player; no group is open afterwards.
    void ClosePlayer();
    int GetOpenGroup() const { return m_openGroup; }
    bool HasPlayer() const { return m_player != nullptr; }
    float GetLastPosition() const;

    // pbase::VQPlayViewHandler, on the player's threads.
    void onPlayPositionChanged(double positionMs, int64_t durationMs) override;
    void onVideoFrame(const uint8_t* yuv, int width, int height) override;
    void onVideoOpend(int durationSeconds) override;
    void onVideoPlayEnd() override;
    void onVideoPlayError(int code) override;

signals:
    void signal_onPlayPositionChanged(float position);
    void signal_onVideoOpend(int duration);
    void signal_onVideoPlayEnd();
    void signal_onVideoPlayError(int code);
    void signal_NotifySuccess();

private slots:
    void slot_onPlayPositionChanged(float position);
    void slot_onVideoOpend(int duration);
    void slot_onVideoPlayEnd();
    void slot_onVideoPlayError(int code);
    void slot_NotifySuccess();

protected:
    // Opens the player of a group on its playlist at an offset (seconds) and a rate, with this
    // object as its handler and the sound as set.
    virtual void OpenPlayer(const QString& url, int startOffset, float rate);

private:
    IUIVQVideoShowOneCloudStorageControl* Ruler() const;
    const QVector<CloudStoragePart>& Groups() const { return m_record.PartsForSpeed(m_speed); }
    void PlayFrom(const QDateTime& time);
    void AfterServiceKnown(bool fromVersion);
    bool PassesFirmwareGate();
    void ShowRenewPrompt();
    void ShowDaySummary();
    void StartPlayback();
    QString PinCode() const;
    void SetButtons(uint flags, bool enable);
    void SetLastPosition(float position);

    STRU_CLOUDSTORAGE_CAMERA m_record;
    std::atomic<int> m_state{0};
    STRU_CLOUDSTORAGE_PLAY_FROM m_startPoint;
    STRU_DEVICE_INFO m_device;
    IUIVQCloudStorageWatch* m_page = nullptr;
    std::unique_ptr<pbase::VQPlayView> m_player;
    bool m_paused = false;
    // The highest position forwarded since the player was opened or moved. Compared, stored and
    // forwarded under the lock, so the forwarded positions reach the GUI thread in rising order.
    mutable std::mutex m_positionMutex;
    float m_lastPosition = 0;
    int m_openGroup = -1;
    bool m_listen = false;
    // Every group request carries a new number; only the reply to the one awaited opens a
    // player (0: none awaited, as after the player was closed).
    uint m_playRequestCounter = 0;
    uint m_awaitedRequest = 0;
    QDate m_previousDay;
    bool m_firmwareChecked = false;
    int m_speed = 4;
    int m_playlistKind = 4;
    bool m_fromLiveView = false;
};
