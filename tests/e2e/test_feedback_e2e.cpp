// Feedback after a real sign-in, end to end: the demo account typed into the login window, the
// device list and the advertisements loaded, then the Feedback tab's document with the client
// log. Neither the log tail that travels with it nor any log file of the session holds a
// secret: the session's token and token secret, the password, camera passwords and PINs, or a
// request's signature.
#include "app/paths/DataPaths.h"
#include "auxiliary/ads/UIADMainTitle.h"
#include "auxiliary/feedback/UIFeedBack.h"
#include "shell/ProgramMainWindowServices.h"
#include "logdll/VQLog.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>

namespace {

class FeedbackE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    void SetUp() override {
        SetMainWindowServices(&services);  // as the program's start-up does
        ProgramWindowSuite::SetUp();
    }
    void TearDown() override {
        ProgramWindowSuite::TearDown();
        SetMainWindowServices(nullptr);
    }
    CProgramMainWindowServices services;
};

TEST_F(FeedbackE2E, TheLogTailAndTheLogsHoldNoSecret) {
    SignInDemoAccount();
    auto* banner = window->findChild<CUIADMainTitle*>("widget_AD");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(omdtest::WaitFor([&] { return banner->isVisible(); }, 15000));
    ASSERT_TRUE(omdtest::WaitFor([&] { return sims_->cloud.RequestsTo("v4/devices/list").size() > 0; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());

    QTest::mouseClick(Child<QPushButton>(window, "pushButton_feedback"), Qt::LeftButton);
    QPointer<CUIFeedBack> dialog = window->findChild<CUIFeedBack*>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(Child<QTextEdit>(dialog, "textEdit"), Qt::LeftButton);
    QTest::keyClicks(Child<QTextEdit>(dialog, "textEdit"), "Sound drops now and then");
    QTest::mouseClick(Child<QLineEdit>(dialog, "lineEdit"), Qt::LeftButton);
    QTest::keyClicks(Child<QLineEdit>(dialog, "lineEdit"), "demo@example.com");
    QTest::mouseClick(Child<QPushButton>(dialog, "pushButton_feedback"), Qt::LeftButton);
    ASSERT_TRUE(omdtest::WaitFor([&] { return sims_->cloud.FeedbackUploads().size() == 1; }));
    ASSERT_TRUE(omdtest::WaitFor([&] { return dialog.isNull(); }));
    const QByteArray document = sims_->cloud.FeedbackUploads()[0];
    const int logAt = document.indexOf("ClientLog=\n");
    ASSERT_GE(logAt, 0);
    EXPECT_GT(document.size() - logAt, 11) << "the client log travels with the document";

    QList<QByteArray> secrets{"demoToken0123456789abcdef", "demoSecret0123456789abcdef", "Demo#2024"};
    for (const char* cameraPassword : {"Nw5Qc8Lm3Vz7Hr2", "Kp4Wz8Qm2Xr6Tn1", "Ve7Lc3Hs9Bd5Yg0", "Rj2Nf6Ua8Ce4Wp7",
                                       "Gt5Mx1Ok9Dv3Sb6", "Hy8Qa4Zl2Pe6Rf0", "Wc1Jn7Tb5Lk3Xs9"})
        secrets << cameraPassword;
    secrets << "pincode=1234";
    // every signature and password digest the client sent
    for (const QJsonValue& request : sims_->cloud.Requests()) {
        for (const QJsonValue& item : request.toObject().value("items").toArray()) {
            const QString name = item.toArray().at(0).toString();
            const QString value = item.toArray().at(1).toString();
            if ((name == "hmac" || name == "password" || name == "accessToken") && value.size() >= 8) {
                secrets << value.toUtf8() << QUrl::toPercentEncoding(value);
            }
        }
    }
    ASSERT_GT(secrets.size(), 12);
    for (const QByteArray& secret : secrets) EXPECT_FALSE(document.contains(secret)) << secret.toStdString();
    // and no log file of the session
    QDirIterator logs(GetLogDirPath(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        ++files;
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << file.fileName().toStdString() << ": " << secret.toStdString();
    }
    EXPECT_GT(files, 1);
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { qputenv("SDL_AUDIODRIVER", "dummy"); };
    // the program's logs, where the program keeps them: one common log and the module logs
    o.afterApp = [] { LogInit(GetLogDirPath().toStdWString()); };
});
