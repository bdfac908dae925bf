/*
 * Checks for a new client version, prompts the user, and downloads, verifies and starts the
 * installer. SendUpgrade makes a signed GET whose reply returns on the shared network manager's
 * finished signal; slots_HttpReqReplyFinished routes it by object name. DealResultUpgrade stores
 * the offer and, unless it only flags a new version, schedules DealCompleteUpdate, which prompts
 * and either opens the download page or starts SendDownLoad. The download streams into a
 * QSaveFile. DealCompleteDownload checks the Ed25519 signature over the offer's fields and the
 * file's SHA-256 before starting the installer and quitting. The m_str offer fields are shared
 * across all these steps and are replaced by each successful check.
 */
#include "auxiliary/update/LogicUpdate.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "auxiliary/update/UIUpdateDialogs.h"
#include "auxiliary/update/UpdateHost.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "logdll/VQLog.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/http/CloudRequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cjson/cJSON.h>
#include <openssl/evp.h>

namespace {

const std::wstring kLog = L"checkupdate.log";
// Object name that marks version-check replies; every other finished reply is treated as the
// installer download.
const char* const kUpgradeKey = "DEF_UPDATE_HTTPURL_TYPE_upgrade";
const char* const kAppId = "com.omdesk.deskclient";

// Prefixes the function name with "CLogicUpdate::" and writes the text as UTF-8 into
// checkupdate.log.
void Log(int level, const char* function, const QString& text) {
    VQ_LOG(kLog, level, std::string("CLogicUpdate::") + function, "%s", text.toUtf8().constData());
}

// Percent-encodes every reserved character, so for example "a b&c" becomes "a%20b%26c".
QString Encode(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message) {
    // Ed25519 keys are 32 bytes and signatures 64 bytes; any other length, including a base64
    // string that did not decode, fails here without touching OpenSSL.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
    if (!key) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 signs the message itself, so no digest is given and the one-shot EVP_DigestVerify is
    // used; only a return of 1 counts as valid.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                     size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                                     size_t(message.size())) == 1;
    // Both frees run on every path after the key is made; EVP_MD_CTX_free accepts a null context.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace

CLogicUpdate::CLogicUpdate(QObject* app, QWidget* mainWindow)
    : QObject(nullptr), m_pMainWindow(mainWindow) {
    (void)app;
    // The installer always lands at this fixed path in the update folder, overwriting any earlier
    // download when committed.
    m_strInstallerPath = QDir(GetUpdateDirPath()).filePath(QStringLiteral("OMDeskClient_UpdateSetup") + ".exe");
}

QNetworkAccessManager* CLogicUpdate::Network() {
    if (!m_pNetwork) {
        // made with the first request: building one loads the network plug-ins
        m_pNetwork = new QNetworkAccessManager;
        // Both request kinds share this manager, so this one finished slot receives every reply.
        connect(m_pNetwork, &QNetworkAccessManager::finished, this, &CLogicUpdate::slots_HttpReqReplyFinished);
        connect(m_pNetwork, &QNetworkAccessManager::sslErrors, this, &CLogicUpdate::slot_sslErrors);
    }
    return m_pNetwork;
}

CLogicUpdate::~CLogicUpdate() {
    // An active download is aborted first, and the QSaveFile is then deleted without commit,
    // leaving the installer path as it was.
    if (m_pReplyDownload) m_pReplyDownload->abort();
    delete m_pFile;  // an unfinished installer is never committed
    delete m_pNetwork;
    delete m_pDownloadDlg;
}

CUIUpdateDownload* CLogicUpdate::DownloadDialog() const { return m_pDownloadDlg; }

CUIUpdateDownload* CLogicUpdate::EnsureDownloadDialog() {
    // Once the user has closed the download dialog it is never made again, and this returns null
    // for the rest of the object's life.
    if (!m_pDownloadDlg && !m_bDownloadDlgClosed) {
        m_pDownloadDlg = new CUIUpdateDownload;
        connect(m_pDownloadDlg, &CUIUpdateDownload::signal_btnClickClose, this,
                &CLogicUpdate::slot_downloaduiBtnClickClose);
        connect(m_pDownloadDlg, &CUIUpdateDownload::signal_btnClickReDownd, this,
                &CLogicUpdate::slot_downloaduiBtnClickReDownload);
    }
    return m_pDownloadDlg;
}

// Null when the main window does not implement IUpdateHost; every caller checks before use.
IUpdateHost* CLogicUpdate::Host() const { return dynamic_cast<IUpdateHost*>(m_pMainWindow); }

void CLogicUpdate::Tell(const QString& text) {
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = text;
    param.nButtons = 1;
    param.pParent = m_pMainWindow;
    // A one-button box run modally and centred on the main window; it returns after the user
    // dismisses it.
    CVQCommonShowDlg box(param);
    box.setObjectName(QStringLiteral("updateMessage"));
    box.ExecCentered();
}

QByteArray CLogicUpdate::SignedText(const QString& appCode, const QString& sha256, int updateType,
                                    const QString& uploadUrl) {
    // The fields are joined in this fixed order with the URL left unencoded, because the signature
    // covers these exact bytes. For example appCode "2.1", sha256 "ab", updateType 2 and uploadUrl
    // "U" give "appCode=2.1&sha256=ab&updateType=2&uploadUrl=U".
    return QStringLiteral("appCode=%1&sha256=%2&updateType=%3&uploadUrl=%4")
        .arg(appCode, sha256, QString::number(updateType), uploadUrl)
        .toUtf8();
}

// ---- the version check ----

void CLogicUpdate::SendUpgrade() {
    const QString version = GetAppVersion();
    QUrl url(QStringLiteral("%1/%2").arg(QString(ApiBaseUrl), QStringLiteral("vmanager/app/version")));
    // The HMAC is computed over the unencoded fields in the same order as the query; the query
    // carries them percent-encoded.
    const QString signedText = QStringLiteral("appCode=%1&").arg(version) + QStringLiteral("appId=%1&").arg(kAppId) +
                               QStringLiteral("appPlatform=3");
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    // The HMAC key is the session token and token secret joined by "&", read as Latin-1.
    const QByteArray key = QString::fromStdWString(user.token + L"&" + user.token_secret).toLatin1();
    const QString hmac = HmacSha1Base64(key, signedText.toLatin1(), true);
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("appCode"), Encode(version));
    AddQueryItem(query, QStringLiteral("appId"), Encode(kAppId));
    AddQueryItem(query, QStringLiteral("appPlatform"), QStringLiteral("3"));
    AddQueryItem(query, QStringLiteral("hmac"), Encode(hmac));
    url.setQuery(query);
    QNetworkReply* reply = Network()->get(QNetworkRequest(url));
    // The tag is set right after get(), before control returns to the event loop, so the reply is
    // routed when it finishes.
    reply->setObjectName(kUpgradeKey);
    ++m_nChecksSent;
    Log(0, "SendUpgrade", QStringLiteral("enter"));
}

void CLogicUpdate::slots_HttpReqReplyFinished(QNetworkReply* reply) {
    if (reply->objectName() == QLatin1String(kUpgradeKey))
        DealResultUpgrade(reply);
    else
        DealResultDownload(reply);
    // Deleted later, because the reply is still in use inside the finished signal.
    reply->deleteLater();
}

void CLogicUpdate::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors) {
    Log(3, "slot_sslErrors", QStringLiteral("certificate refused (%1)").arg(errors.isEmpty() ? QString() : errors.first().errorString()));
    // After the abort the reply finishes with an error, so it goes through the normal failure
    // path; a version check then counts as a failed try.
    reply->abort();
}

void CLogicUpdate::DealResultUpgrade(QNetworkReply* reply) {
    bool ok = false;
    if (reply->error() != QNetworkReply::NoError) {
        Log(3, "DealResultUpgrade", QStringLiteral("Send Http Fail(%1)").arg(int(reply->error())));
    } else if (cJSON* root = cJSON_Parse(reply->readAll().constData())) {
        int code = 0;
        // Only code 20000 marks success; a missing code, another code, a network error or
        // unparsable JSON leave ok false.
        if (!GetJsonInt(root, "code", &code)) {
            Log(3, "DealResultUpgrade", QStringLiteral("获取code失败"));
        } else if (code != 20000) {
            Log(3, "DealResultUpgrade", QStringLiteral("code!=2000(%1)").arg(code));
        } else {
            ok = true;
            cJSON* data = cJSON_GetObjectItem(root, "data");
            // A successful reply without a non-empty data object is not retried and offers
            // nothing.
            if (data && cJSON_IsObject(data) && data->child) {
                GetJsonString(data, "uploadUrl", &m_strUploadUrl);
                GetJsonString(data, "message", &m_strMessage);
                GetJsonString(data, "appCode", &m_strAppCode);
                GetJsonInt(data, "updateType", &m_nUpdateType);
                // Cleared first so an offer without a hash or signature does not keep the previous
                // offer's values, which would pass the unsigned-offer check.
                m_strSha256.clear();
                m_strSignature.clear();
                GetJsonString(data, "sha256", &m_strSha256);
                GetJsonString(data, "signature", &m_strSignature);
                const bool force = m_nUpdateType == 3;
                // updateType 1 only flags a new version on the host; 3 is prompted as forced, and
                // any other value as optional.
                if (m_nUpdateType == 1) {
                    if (IUpdateHost* host = Host()) host->SetHasNewVersion(true);
                } else {
                    // the prompt runs modally: never inside this reply's handler
                    QTimer::singleShot(0, this, [this, force] { DealCompleteUpdate(force, false); });
                }
            }
        }
        cJSON_Delete(root);
    } else {
        Log(3, "DealResultUpgrade", QStringLiteral("lpRoot == NULL(%1)").arg(kUpgradeKey));
    }
    // m_nRetryCount is never reset here, so across the object's life at most three version checks
    // fail before retries stop; each retry is sent at once.
    if (!ok && ++m_nRetryCount < 3) SendUpgrade();
}

// ---- the prompt ----

void CLogicUpdate::DealCompleteUpdate(bool force, bool byUser) {
    Log(0, "DealCompleteUpdate", QStringLiteral("enter"));
    // The prompt's modal loop can deliver another call, which is dropped while one is running.
    if (m_bDeciding) return;  // a prompt is already open
    m_bDeciding = true;
    RunDecision(force, byUser);
    m_bDeciding = false;
}

void CLogicUpdate::RunDecision(bool force, bool byUser) {
    IUpdateHost* host = Host();
    if (host) {
        // Activation stays disabled while the decision runs, and each path that returns to normal
        // use enables it again.
        host->SetActivateEnable(false);
        host->SetHasNewVersion(!force);
    }
    auto prompt = [this](bool forced) {
        CUIUpdateAffirm dialog(m_strMessage, forced, m_pMainWindow);
        dialog.setGeometry(GetCenterShowRect(&dialog, m_pMainWindow));
        dialog.exec();
        return dialog.GetResult();
    };
    if (force) {
        // In a forced update every answer but Download closes the main window.
        if (prompt(true) != CUIUpdateAffirm::ResultDownload) {
            if (host) host->CloseMainWindow();
            return;
        }
    } else {
        QString stored;
        ReadSetIni(QStringLiteral("AppCode"), stored);
        const bool newCode = stored != m_strAppCode;
        // The offered appCode is stored before the prompt, so a declined optional version is shown
        // again only when the user asks or a different appCode arrives.
        if (newCode) WriteSetIni(QStringLiteral("AppCode"), m_strAppCode);
        if (!newCode && !byUser) {
            if (host) host->SetActivateEnable(true);
            return;
        }
        if (prompt(false) != CUIUpdateAffirm::ResultDownload) {
            if (host) host->SetActivateEnable(true);
            return;
        }
    }
    // Without a signed installer nothing is run: the download page opens in the browser.
    QString keyText;
    ReadEnvOrSetIni(QStringLiteral("OMDESK_UPDATE_PUBLIC_KEY"), keyText);
    // An empty signature or an empty public key sends the user to uploadUrl in the browser instead
    // of downloading.
    if (m_strSignature.isEmpty() || keyText.trimmed().isEmpty()) {
        Log(2, "DealCompleteUpdate", QStringLiteral("unsigned offer: the download page opens in the browser"));
        if (!OpenUrl(QUrl(m_strUploadUrl)))
            Log(3, "DealCompleteUpdate", QStringLiteral("the download page was not opened"));
        if (host) host->SetActivateEnable(true);
        return;
    }
    // Null when the user closed the dialog earlier; the download then runs with no progress shown.
    if (CUIUpdateDownload* dialog = EnsureDownloadDialog()) {
        dialog->SetProgress(0);
        dialog->SetDownloadState(true);
        dialog->show();
    }
    SendDownLoad();
}

// ---- the installer ----

void CLogicUpdate::SendDownLoad() {
    Log(0, "SendDownLoad", QStringLiteral("enter"));
    const QUrl url(m_strUploadUrl);
    // Any earlier unfinished file is dropped uncommitted before a new try.
    delete m_pFile;
    m_pFile = nullptr;
    QString why;
    // A refused installer address is reported as a failed download, so the dialog offers
    // re-download.
    if (!CheckCloudAddress(url, ECloudAddressUse::Installer, &why)) {
        Log(3, "SendDownLoad", QStringLiteral("installer address refused: ") + why);
        DealCompleteDownload(false);
        return;
    }
    QDir().mkpath(QFileInfo(m_strInstallerPath).absolutePath());
    // QSaveFile writes aside and replaces the installer path only on commit, so a failed or
    // partial download leaves the old file untouched.
    m_pFile = new QSaveFile(m_strInstallerPath);
    if (!m_pFile->open(QIODevice::WriteOnly)) {
        Log(3, "SendDownLoad", QStringLiteral("LocalFile is not open"));
        DealCompleteDownload(false);
        return;
    }
    // This pointer is what DealResultDownload compares replies against.
    m_pReplyDownload = Network()->get(QNetworkRequest(url));
    connect(m_pReplyDownload, &QNetworkReply::readyRead, this, &CLogicUpdate::slot_HttpReadyRead);
    connect(m_pReplyDownload, &QNetworkReply::downloadProgress, this, &CLogicUpdate::slot_updateDataReadProgress);
}

void CLogicUpdate::slot_HttpReadyRead() {
    if (!m_pReplyDownload) {
        Log(3, "slot_HttpReadyRead", QStringLiteral("m_pReplyDownload==NULL"));
    } else if (!m_pFile || !m_pFile->isOpen()) {
        Log(3, "slot_HttpReadyRead", QStringLiteral("LocalFile is not open"));
    } else {
        // Each chunk is written as it arrives; the remainder is written when the reply finishes.
        m_pFile->write(m_pReplyDownload->readAll());
    }
}

void CLogicUpdate::slot_updateDataReadProgress(qint64 bytesRead, qint64 totalBytes) {
    // A total of -1 (unknown) or 0 would divide badly, so progress is skipped.
    if (totalBytes <= 0 || !m_pDownloadDlg) return;
    // For example 512 of 2048 bytes gives 25.
    m_pDownloadDlg->SetProgress(int(bytesRead * 100 / totalBytes));
}

void CLogicUpdate::DealResultDownload(QNetworkReply* reply) {
    Log(0, "DealResultDownload", QStringLiteral("enter"));
    // Replies that are not the current download pointer are ignored, including one replaced by a
    // re-download.
    if (reply != m_pReplyDownload) return;  // a download given up meanwhile
    m_pReplyDownload = nullptr;
    bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok) Log(3, "DealResultDownload", QStringLiteral("send requset fail(%1)").arg(int(reply->error())));
    if (m_pFile) {
        if (ok) {
            m_pFile->write(reply->readAll());
            ok = m_pFile->commit();
            if (!ok) Log(3, "DealResultDownload", QStringLiteral("the installer could not be written"));
        } else {
            // After cancelWriting, commit returns false and leaves the installer path unchanged.
            m_pFile->cancelWriting();
            m_pFile->commit();  // keeps nothing: the write was cancelled
        }
        delete m_pFile;
        m_pFile = nullptr;
    }
    DealCompleteDownload(ok);
}

bool CLogicUpdate::IsInstallerTrusted(QString* why) const {
    QString keyText;
    ReadEnvOrSetIni(QStringLiteral("OMDESK_UPDATE_PUBLIC_KEY"), keyText);
    const QByteArray key = QByteArray::fromBase64(keyText.trimmed().toLatin1());
    const QByteArray signature = QByteArray::fromBase64(m_strSignature.toLatin1());
    // The signature is checked before the file is read, so a forged offer is refused without
    // hashing anything.
    if (!VerifyEd25519(key, signature, SignedText(m_strAppCode, m_strSha256, m_nUpdateType, m_strUploadUrl))) {
        *why = QStringLiteral("signature");
        return false;
    }
    QFile file(m_strInstallerPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *why = QStringLiteral("unreadable");
        return false;
    }
    // The file's hash is compared as lowercase hex, so an uppercase sha256 from the offer still
    // matches.
    if (QString::fromLatin1(hash.result().toHex()) != m_strSha256.toLower()) {
        *why = QStringLiteral("sha256");
        return false;
    }
    return true;
}

void CLogicUpdate::DealCompleteDownload(bool ok) {
    Log(0, "DealCompleteDownload", QStringLiteral("enter"));
    if (!ok) {
        // On failure the dialog stays open in its failed state, so the user can re-download or
        // close it.
        if (m_pDownloadDlg) m_pDownloadDlg->SetDownloadState(false);
        return;
    }
    if (m_pDownloadDlg) m_pDownloadDlg->close();
    QString why;
    if (!IsInstallerTrusted(&why)) {
        Log(3, "DealCompleteDownload", QStringLiteral("installer refused: %1").arg(why));
        // An installer that fails verification is deleted before the user is told.
        QFile::remove(m_strInstallerPath);
        Tell(tr("The downloaded update could not be verified and was deleted."));
        if (IUpdateHost* host = Host()) host->SetActivateEnable(true);
        emit signal_finished(QStringLiteral("refused"));
        return;
    }
    QFile::setPermissions(m_strInstallerPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Started detached so it keeps running after the client quits below.
    if (!QProcess::startDetached(m_strInstallerPath, {QStringLiteral("/UPDATE=true")})) {
        Log(3, "DealCompleteDownload", QStringLiteral("the installer could not be started"));
        Tell(tr("The update could not be started."));
        if (IUpdateHost* host = Host()) host->SetActivateEnable(true);
        emit signal_finished(QStringLiteral("launch-failed"));
        return;
    }
    emit signal_finished(QStringLiteral("started"));
    if (IUpdateHost* host = Host()) host->CloseMainWindow();
    // The main window is closed before quit, so the installer can replace the client's files.
    QCoreApplication::quit();
}

void CLogicUpdate::slot_downloaduiBtnClickReDownload() {
    Log(0, "slot_downloaduiBtnClickReDownload", QStringLiteral("enter"));
    // Without a dialog there is no re-download; the button only exists on the dialog.
    if (!m_pDownloadDlg) return;
    m_pDownloadDlg->SetProgress(0);
    m_pDownloadDlg->SetDownloadState(true);
    m_pDownloadDlg->show();
    SendDownLoad();
}

void CLogicUpdate::slot_downloaduiBtnClickClose() {
    Log(0, "slot_downloaduiBtnClickClose", QStringLiteral("enter"));
    if (!m_pDownloadDlg) return;
    m_pDownloadDlg->close();
    // deleteLater, because this runs from the dialog's own signal; the flag then stops
    // EnsureDownloadDialog from making it again. A running download is not aborted.
    m_pDownloadDlg->deleteLater();
    m_pDownloadDlg = nullptr;
    m_bDownloadDlgClosed = true;
}
