#pragma once
// Doubles of the windows the sign-in logic talks to, a recorder of its usage reports, and
// the cloud simulator with the sign-in accounts.
#include "account/LogicLogin.h"
#include "app/GlobalApplication.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
#include <QWidget>
#include <QtTest/QTest>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <functional>

using omdtest::WaitFor;

// Base64 HMAC-SHA256 of the password under the cloud's pre-hash key, computed here.
inline QString PasswordDigest(const QByteArray& password) {
    static const char key[] = "Wq7Tz0pRm3Lk8Vx2$Hn5Gb9Fd4Cs6Ja1";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key, sizeof key - 1, reinterpret_cast<const unsigned char*>(password.constData()),
         static_cast<size_t>(password.size()), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(digest), static_cast<int>(length)).toBase64());
}

class FakeLoginUi : public IUILogin {
public:
    QStringList calls;
    QStringList errors;
    int page = 0;
    bool keepLoggedIn = false;
    QString accountName;

    void ShowPage(int p) override {
        calls << QString("ShowPage(%1)").arg(p);
        page = p;
    }
    int GetCurrentPage() override { return page; }
    void ShowLoginError(QString text) override {
        calls << "ShowLoginError";
        errors << text;
    }
    void OnGetQRCodeTokenResult(bool ok, QString token, QImage image) override {
        calls << "OnGetQRCodeTokenResult";
        qrOk = ok;
        qrToken = token;
        qrImage = image;
    }
    void ScheduleQRCodeCheck(int seconds) override {
        scheduled << seconds;
        if (onSchedule) onSchedule(seconds);
    }
    bool qrOk = false;
    QString qrToken;
    QImage qrImage;
    QList<int> scheduled;
    std::function<void(int)> onSchedule;
    bool IsKeepLoggedInChecked() override { return keepLoggedIn; }
    void ClearKeepLoggedIn() override { keepLoggedIn = false; }
    QString GetAccountName() override { return accountName; }
};

// The main window's interface, recording what the sign-in asks of it.
class FakeMainUi : public omdtest::FakeMainUi {
public:
    QStringList calls;
    int page = 0;
    void ShowPage(int p) override {
        calls << QString("ShowPage(%1)").arg(p);
        if (p == 0 || p == 1) page = p;
    }
    int GetCurrentPage() override { return page; }
    void OnLoginSuccess() override { calls << "OnLoginSuccess"; }
    void OnLogout() override { calls << "OnLogout"; }
};

// A main window whose lookup answers the sign-in logic (1), the login window (11) and the
// main window's interface (13).
class FakeRegistry : public omdtest::FakeMainWindow {
public:
    FakeRegistry(ILogicLogin* logic, IUILogin* login, IUIMain* main) {
        Add(logic);
        Add(login);
        Add(main);
    }
};

class RecordingUsage : public ILoginUsage {
public:
    QStringList events;
    RecordingUsage() { CLogicLogin::SetUsage(this); }
    ~RecordingUsage() override { CLogicLogin::SetUsage(nullptr); }
    void SendLoginResult(int loginType, int result, const QString& text) override {
        events << QString("LoginResult(%1,%2,%3)").arg(loginType).arg(result).arg(text);
    }
    void SendPageHomeOnce() override { events << "PageHome"; }
};

// The simulator over the data set with the sign-in accounts: demo@example.com / Demo#2024,
// the phone 13800138000 / Phone+Pass/1=, and sleepy@example.com / Sleepy#1 (not activated).
inline CloudSimProcess::Options AccountSimOptions() {
    CloudSimProcess::Options options;
    options.dataPath = qEnvironmentVariable("OMD_ACCOUNT_TEST_DATA").toStdString();
    return options;
}

// A test suite with the account simulator started once: sim_.
class AccountSimSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim_ = new CloudSimProcess(AccountSimOptions());
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    static inline CloudSimProcess* sim_ = nullptr;
};

// Every log file below folder, one after another.
inline QByteArray ReadAllLogs(const QString& folder) {
    QByteArray text;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) text += file.readAll();
    }
    return text;
}
