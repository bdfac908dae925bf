#pragma once
// Starts the cloud simulator (tools/cloudsim) on a free loopback port for a
// test, talks to its control endpoints and stops it again.
//
//   CloudSimProcess sim;
//   ASSERT_TRUE(sim.Start());
//   ... point the client's API base URL at sim.ApiBaseUrl() ...
//   sim.AddFault({{"path", "v4/devices/list"}, {"kind", "code"}, {"code", "20202"}, {"times", 1}});
//   QJsonArray requests = sim.RequestsTo("v4/devices/list");
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <string>
#include <sys/types.h>
#include <vector>

class CloudSimProcess {
public:
    struct Options {
        std::string dataPath;               // empty: the demo data set
        bool tls = false;                   // serve HTTPS with a fresh self-signed certificate
        bool testCa = false;                // with tls: the certificate comes from a fresh test CA
        std::vector<std::string> extraArgs;
    };

    CloudSimProcess();
    explicit CloudSimProcess(Options options);
    ~CloudSimProcess();
    CloudSimProcess(const CloudSimProcess&) = delete;
    CloudSimProcess& operator=(const CloudSimProcess&) = delete;

    bool Start(std::string* error = nullptr);  // waits until the port is known (at most 10 s)
    // SIGTERM, then SIGKILL when it has not ended after 30 s (a hung simulator); true when it
    // ended by itself with status 0.
    bool Stop();
    bool IsRunning() const { return pid_ > 0; }

    int Port() const { return port_; }
    QString BaseUrl() const;                // http://127.0.0.1:<port> (https with tls)
    QString ApiBaseUrl() const { return BaseUrl(); }  // the maker's cloud
    QString PartnerOpenApiBaseUrl() const;  // the partner's open platform
    QString CertificatePath() const;        // PEM of the server's certificate (tls only)
    QString CaCertificatePath() const;      // PEM of the test CA (testCa only)
    QString LogFilePath() const;            // one JSON line per request
    QString PartnerClientId() const { return QStringLiteral("1000000000000000001"); }  // of the demo data

    // Control endpoints.
    QJsonArray Requests() const;                       // every logged request, oldest first
    QJsonArray RequestsTo(const QString& path) const;  // those whose path equals path
    bool ClearLog();
    int AddFault(const QJsonObject& fault);            // the fault's id, -1 on failure
    bool ClearFaults();
    // Whether the fault is used up: the requests it was for have arrived (a delayed one is then
    // still being held back). False when the simulator does not answer.
    bool FaultTaken(int id) const;
    // The client update on offer (see tools/cloudsim/README.md); the reply, empty on failure.
    QJsonObject UpdateControl(const QJsonObject& body);
    // The alerts and motion clips the clouds hold (see tools/cloudsim/RoutesAlerts.cpp): each of
    // "own", "partner" and "motion" in the body replaces that list; the reply counts them.
    QJsonObject AlertsControl(const QJsonObject& body);
    // The app configuration and advertisements after sign-in (configCode, configData, adsCode,
    // ads; see tools/cloudsim/README.md); the reply, empty on failure.
    QJsonObject AppConfigControl(const QJsonObject& body);
    // The feedback documents the upload sink received, oldest first (their bodies byte for byte).
    QList<QByteArray> FeedbackUploads() const;
    bool ExpireSession(qint64 userid);                 // the maker's cloud answers "20202" from now on
    bool ExpirePartnerSession(const QString& accessToken);  // the partner cloud answers -13
    bool Reset();                                      // reload data, clear log and faults
    // The simulated mail: the last picture code drawn and, for a known address, the security
    // code mailed for a password reset, the activation mails and whether the account is active.
    QJsonObject Mailbox(const QString& email) const;
    bool ActivateAccount(const QString& email);        // the activation link was followed
    // The phone's side of the last QR sign-in code (see tools/cloudsim/README.md); the reply,
    // empty on failure.
    QJsonObject QRCodeControl(const QJsonObject& body);
    // The state of the last bind key issued, or of "bindkey" (see tools/cloudsim/README.md); the
    // reply, empty on failure.
    QJsonObject BindKeyControl(const QJsonObject& body);

    static std::string BinaryPath();
    static std::string DemoDataPath();

private:
    QJsonObject PostControl(const std::string& path, const QJsonObject& body);
    bool Control(const char* method, const std::string& path, const std::string& body, std::string* reply) const;

    Options options_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string dir_;
};
