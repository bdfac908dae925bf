#include "shell/VQClient.h"

#include "app/startup/SingleInstance.h"
#include "logdll/VQLog.h"

#include <QCloseEvent>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWindow>

VQClient::VQClient() : QWidget(nullptr) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setObjectName("VQClientClass");
    setWindowTitle("OMDeskClient");
    resize(1024, 700);
    startActivationListener();
}

VQClient::~VQClient() = default;

void VQClient::Init() {}

IVQInterface* VQClient::GetInterface(int id) {
    if (id < 1 || id > 24) return nullptr;
    return nullptr;
}

void VQClient::startActivationListener() {
    m_activation = new QLocalServer(this);
    m_activation->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = MainWindowTagSocketPath();
    // a socket left behind by a copy that crashed; we hold the single-instance lock, so it is stale
    QLocalServer::removeServer(path);
    if (!m_activation->listen(path)) {
        VQ_LOG(L"OMDeskClient.log", 2, __FUNCTION__, "activation socket not available: %s",
               m_activation->errorString().toUtf8().constData());
        return;
    }
    connect(m_activation, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_activation->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->bytesAvailable() >= 4) {
                    const QByteArray m = s->read(4);
                    const unsigned msg = static_cast<unsigned char>(m[0]) | (static_cast<unsigned char>(m[1]) << 8);
                    onActivateMessage(msg);
                }
            });
        }
    });
}

void VQClient::onActivateMessage(unsigned message) {
    if (message != kActivateMessage) return;
    VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "activation message, enabled=%d", m_activateEnable ? 1 : 0);
    if (!m_activateEnable) return;
    if (!isVisible()) showNormal();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (QWindow* w = windowHandle()) w->requestActivate();
    emit signal_activated();
}

void VQClient::closeEvent(QCloseEvent* event) {
    if (m_activation) {
        m_activation->close();
        QLocalServer::removeServer(MainWindowTagSocketPath());
    }
    event->accept();
}
