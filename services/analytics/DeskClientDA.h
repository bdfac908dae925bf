#pragma once
// The first-generation usage recorder: page and camera-view durations and outcomes, each
// reported as one analytics request when it ends. Open measurements are kept by event name
// (camera measurements in a group per camera id); closing the main window sends every open
// one with the result "cancel", and at exit the wait for those requests is bounded at 500 ms.
// GUI thread only.
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// One open measurement or a once-event. state selects the result (0 "success", 1 "fail",
// 2 "cancel", other "enum_cancel").
class CDeskClientDAEvent {
public:
    virtual ~CDeskClientDAEvent() = default;
    virtual QString GetEventName() const = 0;
    // The complete request URL; now is the time of the record.
    virtual QUrl BuildUrl(qint64 now) const = 0;
    virtual void Release() { delete this; }
    virtual int GetKind() const { return 0; }  // 0 single event, 1 group
    virtual bool IsReady() const { return true; }
    virtual QString GetResultText() const;

    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }

protected:
    // "data" with one record: t, c, ts, the pairs in order, result.
    QByteArray BuildDataJson(const char* kind, const QString& name, qint64 now,
                             std::initializer_list<std::pair<const char*, QString>> pairs) const;
    // The request URL: the common items, csn when cameraId is not empty, then data.
    static QUrl BuildRequestUrl(const QString& cameraId, const QByteArray& data);
    static QString GetModelCode(const QString& cameraId);
    static QString GetConnectWay(const QString& cameraId);

    int m_state = 0;
};

class CDeskClientDAEventOnce : public CDeskClientDAEvent {
public:
    QUrl BuildUrl(qint64 now) const override;
};

class CDeskClientDAEventOnlineTime : public CDeskClientDAEvent {
public:
    explicit CDeskClientDAEventOnlineTime(qint64 startMs) : m_startMs(startMs) {}
    QUrl BuildUrl(qint64 now) const override;
    qint64 GetStartTime() const { return m_startMs; }

protected:
    QString ElapsedText(qint64 now) const { return QString::number(now - m_startMs); }
    qint64 m_startMs;
};

class CDeskClientDAEventOnce_PageHome : public CDeskClientDAEventOnce {
public:
    QString GetEventName() const override { return QStringLiteral("PageHome"); }
};

class CDeskClientDAEventOnce_CameraViewStatus : public CDeskClientDAEventOnce {
public:
    explicit CDeskClientDAEventOnce_CameraViewStatus(const QString& cameraId) : m_cameraId(cameraId) {}
    QString GetEventName() const override { return QStringLiteral("CameraViewStatus"); }
    QUrl BuildUrl(qint64 now) const override;
    // 0 "success", 1 "error_notconnect", 2 "bad_closewindow", other "enum_cancel".
    QString GetResultText() const override;

private:
    QString m_cameraId;
};

class CDeskClientDAEventOnlineTime_PageOpen_HideLoginPage : public CDeskClientDAEventOnlineTime {
public:
    using CDeskClientDAEventOnlineTime::CDeskClientDAEventOnlineTime;
    QString GetEventName() const override { return QStringLiteral("PageOpen_HideLoginPage"); }
};

class CDeskClientDAEventOnlineTime_PageOpen_HideHomePage : public CDeskClientDAEventOnlineTime {
public:
    using CDeskClientDAEventOnlineTime::CDeskClientDAEventOnlineTime;
    QString GetEventName() const override { return QStringLiteral("PageOpen_HideHomePage"); }
};

class CDeskClientDAEventOnlineTime_StayOnTopTime : public CDeskClientDAEventOnlineTime {
public:
    using CDeskClientDAEventOnlineTime::CDeskClientDAEventOnlineTime;
    QString GetEventName() const override { return QStringLiteral("StayOnTopTime"); }
};

class CDeskClientDAEventOnlineTime_CameraViewConnectTime : public CDeskClientDAEventOnlineTime {
public:
    CDeskClientDAEventOnlineTime_CameraViewConnectTime(qint64 startMs, const QString& cameraId)
        : CDeskClientDAEventOnlineTime(startMs), m_cameraId(cameraId) {}
    QString GetEventName() const override { return QStringLiteral("CameraViewConnectTime"); }
    QUrl BuildUrl(qint64 now) const override;
    bool IsReady() const override { return m_state == 0; }

private:
    QString m_cameraId;
};

class CDeskClientDAEventOnlineTime_CameraWatchDuration : public CDeskClientDAEventOnlineTime {
public:
    CDeskClientDAEventOnlineTime_CameraWatchDuration(qint64 startMs, const QString& cameraId)
        : CDeskClientDAEventOnlineTime(startMs), m_cameraId(cameraId) {}
    QString GetEventName() const override { return QStringLiteral("CameraWatchDuration"); }
    QUrl BuildUrl(qint64 now) const override;

private:
    QString m_cameraId;
};

// The running measurements of one kind, one per camera id. Never sent itself.
class CDeskClientDAEvent_Group : public CDeskClientDAEvent {
public:
    ~CDeskClientDAEvent_Group() override;
    QString GetEventName() const override { return QString(); }
    QUrl BuildUrl(qint64) const override { return QUrl(); }
    int GetKind() const override { return 1; }

    bool IsEmpty() const { return m_events.empty(); }
    // Removes and hands over the camera's sub-event; null when absent.
    CDeskClientDAEvent* Take(const QString& cameraId);
    // The first sub-event (smallest camera id), removed; null when empty.
    CDeskClientDAEvent* TakeFirst();
    // An existing sub-event under the id is released first.
    void Add(const QString& cameraId, CDeskClientDAEvent* event);

private:
    std::map<QString, CDeskClientDAEvent*> m_events;
};

class CDeskClientDA : public QObject {
    Q_OBJECT
public:
    static CDeskClientDA* GetInstance();

    // The process uses GetInstance; tests build their own.
    CDeskClientDA();
    ~CDeskClientDA() override;

    void BeginStayOnTop();
    void EndStayOnTop();
    void BeginLoginPageOpen();
    void EndLoginPageOpen();
    void BeginHomePageOpen();
    void EndHomePageOpen();
    // "PageHome", once per process, only while somebody is signed in.
    void SendPageHomeOnce();
    void BeginCameraViewConnect(const QString& cameraId);
    // status 0 connected, 1 failed or refused, 2 stopped before connecting.
    void EndCameraViewConnect(const QString& cameraId, int status);
    void BeginCameraWatch(const QString& cameraId);
    void EndCameraWatch(const QString& cameraId);
    // At main-window close: sends every open measurement with the result "cancel"
    // (running connect measurements are dropped) and remembers those requests.
    void SendAllOpenEvents();
    // At exit: while requests sent by SendAllOpenEvents are unanswered, keeps the events
    // flowing for at most 500 ms. True when the last reply ended the wait (or none was
    // awaited), false when its bound did.
    bool WaitPendingReplies();
    // After the last wait, once no event loop runs any more: unanswered requests end and the
    // network manager goes with the thread it runs. Later requests are dropped.
    void ReleaseNetwork();

    // Milliseconds since 1970 (tests); null restores the system clock.
    void SetClock(std::function<qint64()> clock);
    int GetPendingCount() const { return m_pendingUrls.size(); }
    bool HasOpenEvent(const QString& name) const { return m_events.count(name) != 0; }

public slots:
    void slot_HttpReqReplyFinished(QNetworkReply* reply);
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    qint64 Now() const;
    void BeginSingle(CDeskClientDAEvent* event);
    void EndSingle(const QString& name);
    void BeginCameraEvent(const QString& groupName, CDeskClientDAEvent* event, const QString& cameraId);
    // Removes the camera's sub-event from the named group (the group too once empty).
    CDeskClientDAEvent* TakeCameraEvent(const QString& groupName, const QString& cameraId);
    QNetworkReply* Send(const QUrl& url);

    QNetworkAccessManager* m_pNetworkManager = nullptr;  // made with the first request
    bool m_bNetworkReleased = false;
    std::map<QString, CDeskClientDAEvent*> m_events;
    QSet<QString> m_pendingUrls;
    int m_nExitTimerId = 0;
    bool m_bExiting = false;
    bool m_bPageHomeSent = false;
    QEventLoop* m_pWaitLoop = nullptr;
    std::function<qint64()> m_clock;
};
