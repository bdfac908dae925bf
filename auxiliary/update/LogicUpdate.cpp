#include "auxiliary/update/LogicUpdate.h"

#include <QNetworkAccessManager>

CLogicUpdate::CLogicUpdate(QObject* app, QWidget* mainWindow)
    : QObject(nullptr), m_mainWindow(mainWindow), m_network(new QNetworkAccessManager) {
    (void)app;
}

CLogicUpdate::~CLogicUpdate() { delete m_network; }

void CLogicUpdate::SendUpgrade() {
    // The update service's version check is not wired yet; nothing is sent.
}
