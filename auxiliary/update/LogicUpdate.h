#pragma once
// Checks the update service for a newer client, offers it (an optional update once per
// version code, a forced one on every check), downloads the installer into the update
// folder and starts it with "/UPDATE=true" before the program ends.
//
// The installer is fetched over https only and started only when its SHA-256 equals the
// "sha256" of the version reply and that reply's Ed25519 "signature" over
//   appCode=<appCode>&sha256=<sha256>&updateType=<updateType>&uploadUrl=<uploadUrl>
// verifies with the deployment's public key (setting OMDESK_UPDATE_PUBLIC_KEY: Base64 of the
// raw 32-byte key, environment or Set.ini). Without a key or a signature the prompt's
// Download opens the download address in the desktop browser instead. GUI thread only.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

class CUIUpdateDownload;
class IUpdateHost;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QWidget;

class CLogicUpdate : public QObject {
    Q_OBJECT
public:
    // mainWindow: the window that hosts the prompts; it implements IUpdateHost.
    CLogicUpdate(QObject* app, QWidget* mainWindow);
    ~CLogicUpdate() override;

    // Sends the version check and returns at once.
    void SendUpgrade();
    void DealCompleteUpdate(bool force, bool byUser);

    QString InstallerPath() const { return m_strInstallerPath; }
    // The download's progress dialog: made when a download first shows it, gone for good once
    // the user closed it (null before and after).
    CUIUpdateDownload* DownloadDialog() const;
    int ChecksSent() const { return m_nChecksSent; }
    int UpdateType() const { return m_nUpdateType; }

    // The signed text of a version reply.
    static QByteArray SignedText(const QString& appCode, const QString& sha256, int updateType,
                                 const QString& uploadUrl);

signals:
    // The flow reached its end: "started" (installer running, the program quits), "refused"
    // (the installer failed its checks) or "launch-failed".
    void signal_finished(const QString& outcome);

public slots:
    void slots_HttpReqReplyFinished(QNetworkReply* reply);
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void slot_HttpReadyRead();
    void slot_updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    void slot_downloaduiBtnClickClose();
    void slot_downloaduiBtnClickReDownload();

private:
    void DealResultUpgrade(QNetworkReply* reply);
    void DealResultDownload(QNetworkReply* reply);
    void DealCompleteDownload(bool ok);
    void SendDownLoad();
    void RunDecision(bool force, bool byUser);
    bool IsInstallerTrusted(QString* why) const;
    IUpdateHost* Host() const;
    QNetworkAccessManager* Network();
    CUIUpdateDownload* EnsureDownloadDialog();
    void Tell(const QString& text);

    int m_nRetryCount = 0;
    int m_nChecksSent = 0;
    int m_nUpdateType = 1;
    QNetworkAccessManager* m_pNetwork = nullptr;  // made with the first request
    QPointer<QNetworkReply> m_pReplyDownload;
    QSaveFile* m_pFile = nullptr;
    QString m_strInstallerPath;
    QWidget* m_pMainWindow = nullptr;
    QPointer<CUIUpdateDownload> m_pDownloadDlg;
    bool m_bDownloadDlgClosed = false;
    QString m_strUploadUrl, m_strMessage, m_strAppCode, m_strSha256, m_strSignature;
    bool m_bDeciding = false;  // a prompt is open: further decisions wait their turn
};
