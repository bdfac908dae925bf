#pragma once
// The cloud side of the sign-up and password-reset pages (interface 7). Its requests carry
// no session (nobody is signed in): no userid, no signature. The picture code and the later
// registration or reset request belong together only through the cookies the cloud sets,
// which the shared transport keeps for the life of the process. Each result is handed to
// the page that asked, looked up when the result is ready (a picture code is decoded on a
// worker first). GUI thread only.
#include "app/common/BackgroundJobs.h"
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicRegister.h"

class CLogicRegister : public CLogicHttpBase, public ILogicRegister {
public:
    CLogicRegister() = default;
    ~CLogicRegister() override = default;

    // CLogicHttpBase
    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // ILogicRegister
    void SendValidationCodeRequest(int target) override;
    void SendRegisterRequest(QString name, QString account, QString password, QString mobile, QString img,
                             QString language, QString clientCode) override;
    void SendResendActivationCodeRequest(QString email, QString password) override;
    void SendRequestResetPwdRequest(QString account, QString clientCode) override;
    void SendResetPwdRequest(QString account, QString password, QString emailCode) override;
    QString GetErrorText(int code, QString defaultText) override;

    // (ok, code) of a reply: ok when "code" is a JSON string; code its decimal value, else 0.
    static void ReadReplyCode(cJSON* root, bool* ok, int* code);

private:
    void DealSendHttpV4UsersValidationCode(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    void DealSendHttpV4UsersRegister(bool ok, int code);
    void DealSendHttpV4UsersResendActivationCode();
    void DealSendHttpV4UsersRequestResetPwdWithAccount(bool ok, int code);
    void DealSendHttpV4UsersResetPwd(bool ok, int code);
    // PUT with an empty body; the query travels percent-encoded and never reaches a log.
    void PutUsersRequest(const QString& path, const QList<QPair<QString, QString>>& items, const char* key);

    // Decodes the picture codes off the GUI thread; last member, it goes first.
    CBackgroundJobs m_pictureJobs;
};
