#pragma once
#include <QObject>

class QNetworkAccessManager;
class QWidget;

// Checks the update service for a newer client.
class CLogicUpdate : public QObject {
    Q_OBJECT
public:
    CLogicUpdate(QObject* app, QWidget* mainWindow);
    ~CLogicUpdate() override;

    // Sends the version check and returns at once.
    void SendUpgrade();

private:
    QWidget* m_mainWindow;
    QNetworkAccessManager* m_network;
};
