#pragma once
// Recorders of the sign-up and password-reset pages, a main window whose lookup answers them
// with the registration logic and the login window, and a watcher that answers the message
// boxes those pages open.
#include "AccountTestSupport.h"

#include "shell/interface/ILogicRegister.h"
#include "shell/interface/IUIForgotPassword.h"
#include "shell/interface/IUIRegister.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class RecordingRegisterPage : public IUIRegister {
public:
    QStringList calls;
    QImage image;
    void OnGetValidationCodeResult(QImage i) override {
        image = i;
        calls << QString("Picture(%1)").arg(i.isNull() ? "null" : "image");
    }
    void OnRegisterResult(bool ok, int code) override { calls << QString("Register(%1,%2)").arg(ok).arg(code); }
};

class RecordingForgotPage : public IUIForgotPassword {
public:
    QStringList calls;
    void OnGetValidationCodeResult(QImage i) override {
        calls << QString("Picture(%1)").arg(i.isNull() ? "null" : "image");
    }
    void OnRequestResetPwdResult(bool ok, int code) override { calls << QString("Request(%1,%2)").arg(ok).arg(code); }
    void OnResetPwdResult(bool ok, int code) override { calls << QString("Reset(%1,%2)").arg(ok).arg(code); }
};

// Lookup of 7 (registration logic), 8 and 9 (the pages) and 11 (the login window).
class RegisterRegistry : public omdtest::FakeMainWindow {
public:
    RegisterRegistry(ILogicRegister* logic, IUIRegister* reg, IUIForgotPassword* forgot, IUILogin* login) {
        interfaces[7] = logic;
        interfaces[8] = reg;
        interfaces[9] = forgot;
        interfaces[11] = login;
    }
};

// Answers every message box with OK while it lives and keeps the texts it saw.
class MessageBoxWatcher {
public:
    QStringList texts;
    MessageBoxWatcher() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<CVQCommonShowDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            for (QLabel* l : dlg->findChildren<QLabel*>())
                if (l->objectName() == "label") texts << l->text();
            if (auto* ok = dlg->findChild<QPushButton*>("pushButton_OK")) QTest::mouseClick(ok, Qt::LeftButton);
            else dlg->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
