#pragma once
// The non-visual half of adding a camera (interface 5): it asks the maker's cloud for a
// one-time bind key, turns the key, the Wi-Fi name and the scrambled Wi-Fi password into the
// QR code that the new camera reads with its lens, reports the code's expiry every 300 s,
// polls the cloud (at most 100 s from the start of polling) until the camera has registered
// itself under the account, and renames the new camera. Results go to the add-camera page
// (interface 6), looked up afresh for each report. The main window owns the one object.
// GUI thread only: the page's calls, the timers and the replies all arrive there.
//
// Neither the Wi-Fi password nor the QR text is sent to the cloud or written to a log: they
// travel in the get_bindkey request's caller data only.
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicBindDevice.h"

#include <QObject>
#include <QString>
#include <QTimer>

class CLogicBindDevice : public QObject, public CLogicHttpBase, public ILogicBindDevice {
    Q_OBJECT
public:
    static constexpr int kQRCodeLifetimeMs = 300000;
    static constexpr int kDefaultCheckIntervalMs = 5000;
    static constexpr quint32 kPollWindowSeconds = 100;
    // A check_after beyond this is taken as this many seconds (and below 1 as 1).
    static constexpr int kMaxCheckAfterSeconds = 100;

    CLogicBindDevice();
    ~CLogicBindDevice() override;

    // ILogicBindDevice
    void StopBind() override;
    void SendGetBindkeyWithTimestamp(QString ssid, QString password) override;
    void StartCheckBindkey() override;
    void StopCheckBindkey() override;
    void SendEditDeviceName(QString uid, QString name) override;

    // CLogicHttpBase
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                            const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // Clock of the polling window, seconds since 1970-01-01 UTC; null restores the system clock.
    using Clock = quint32 (*)();
    static void SetClock(Clock clock);

    // State, for the page's tests and the program's own checks.
    QString BindKey() const { return m_strBindKey; }
    quint32 CheckStartTime() const { return m_nCheckStartTime; }
    const QTimer& QRCodeExpiryTimer() const { return m_timerQRCodeExpire; }
    const QTimer& PollTimer() const { return m_timerPollBindResult; }

public slots:
    // One bind check with the key, unless the key is empty or polling does not run; the
    // end of the polling window ends polling with a failure instead.
    void SendCheckBindkeyWithBindkey(QString bindkey);

private slots:
    void slot_timerQRCodeExpire();
    void slot_timerPollBindResult();

private:
    void DealSendGetBindkeyWithTimestamp(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealSendCheckBindkeyWithBindkey(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealSendV2DevicesEditWithUid(cJSON* root);
    // Reports the QR image (null when not ok) to the page.
    void ReportQRCode(bool ok, const QImage& image);
    // Reports the end of polling; stops nothing.
    void EndPolling(int result, const QString& uid);
    // The next check after ms, while polling runs.
    void ScheduleCheck(int ms);

    QTimer m_timerQRCodeExpire;
    QTimer m_timerPollBindResult;
    quint32 m_nCheckStartTime = 0;  // 0: no polling
    QString m_strBindKey;
};
