/*
 * Runs the cloudsim program as a child process and drives it through HTTP control requests. Start
 * makes a temporary folder once, launches the child with port 0 and a port file, and waits until
 * the reported port answers a health request; port_ then enables Control. Every other method sends
 * one request to a /__sim/ path through Control and reads the JSON reply, or returns an empty
 * value when the request fails. Stop ends the child with SIGTERM, then SIGKILL after 30 s, and the
 * destructor also deletes the temporary folder.
 */
#include "tests/support/CloudSimProcess.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

CloudSimProcess::CloudSimProcess() = default;

CloudSimProcess::CloudSimProcess(Options options) : options_(std::move(options)) {}

CloudSimProcess::~CloudSimProcess() {
    // The child is stopped first, since it still writes its log and output into the folder removed
    // next.
    Stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string CloudSimProcess::BinaryPath() { return CLOUDSIM_BINARY; }

std::string CloudSimProcess::DemoDataPath() { return std::string(CLOUDSIM_DATA_DIR) + "/demo.json"; }

bool CloudSimProcess::Start(std::string* error) {
    auto fail = [error](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    // Returns true at once while a child is already running; the temporary folder is kept across
    // restarts.
    if (pid_ > 0) return true;
    if (dir_.empty()) {
        char pattern[] = "/tmp/cloudsim-XXXXXX";
        if (!mkdtemp(pattern)) return fail("cannot make a temporary folder");
        dir_ = pattern;
    }
    const std::string portFile = dir_ + "/port";
    std::vector<std::string> args = {BinaryPath(),
                                     "--data", options_.dataPath.empty() ? DemoDataPath() : options_.dataPath,
                                     "--port", "0", "--port-file", portFile, "--log-file", dir_ + "/requests.jsonl"};
    if (options_.tls) {
        args.push_back("--tls");
        args.push_back("--cert-out");
        args.push_back(dir_ + "/cert.pem");
        if (options_.testCa) {
            args.push_back("--ca-out");
            args.push_back(dir_ + "/ca.pem");
        }
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which stay unchanged until posix_spawn has copied
    // them.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = dir_ + "/output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error goes to the same output.txt, whose text is returned as the error if the child
    // ends early.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return fail("cannot start " + BinaryPath());
    }
    // A limit for a simulator that hangs: a loaded machine can take many seconds to start it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        // The port file may appear before the server takes requests, so the health check confirms
        // it before Start reports success.
        if (in >> port_ && port_ > 0) {
            std::string reply;
            if (Control("GET", "health", "", &reply)) return true;
        }
        int status = 0;
        // A child that has already ended is reaped here, ending the wait at once instead of at the
        // deadline.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            std::ifstream out(output);
            std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
            return fail("cloudsim ended: " + text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polls for the port's report
    }
    Stop();
    return fail("cloudsim did not report its port");
}

bool CloudSimProcess::Stop() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polls the child's end
    }
    // True only for a normal exit with status 0; a child ended by a signal, SIGKILL included,
    // gives false, as does calling Stop with nothing running.
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    port_ = 0;
    return ended;
}

QString CloudSimProcess::BaseUrl() const {
    // Built from port_, so after Stop it gives port 0.
    return QStringLiteral("%1://127.0.0.1:%2").arg(options_.tls ? "https" : "http").arg(port_);
}

QString CloudSimProcess::PartnerOpenApiBaseUrl() const { return BaseUrl() + QStringLiteral("/partner/openapp"); }

QString CloudSimProcess::CertificatePath() const { return QString::fromStdString(dir_ + "/cert.pem"); }

QString CloudSimProcess::CaCertificatePath() const { return QString::fromStdString(dir_ + "/ca.pem"); }

QString CloudSimProcess::LogFilePath() const { return QString::fromStdString(dir_ + "/requests.jsonl"); }

// Sends method to /__sim/path, e.g. GET health goes to /__sim/health; a new client is made for
// every call, and reply is left untouched unless the status is 200.
bool CloudSimProcess::Control(const char* method, const std::string& path, const std::string& body,
                              std::string* reply) const {
    if (port_ <= 0) return false;
    const std::string target = "/__sim/" + path;
    auto send = [&](auto& client) {
        // limits for a hung simulator: a loaded machine answers late, but answers
        client.set_connection_timeout(30);
        client.set_read_timeout(60);
        return std::string(method) == "GET" ? client.Get(target.c_str())
                                            : client.Post(target.c_str(), body, "application/json");
    };
    // The lambda is called at once to choose the client type; the client lives only inside it.
    httplib::Result result = [&] {
        if (options_.tls) {
            httplib::SSLClient ssl("127.0.0.1", port_);
            ssl.enable_server_certificate_verification(false);  // the control channel only
            return send(ssl);
        }
        httplib::Client plain("127.0.0.1", port_);
        return send(plain);
    }();
    if (!result || result->status != 200) return false;
    *reply = result->body;
    return true;
}

QJsonArray CloudSimProcess::Requests() const {
    std::string reply;
    // Gives an empty array when the request fails or the reply has no requests member.
    if (!Control("GET", "log", "", &reply)) return QJsonArray();
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value("requests").toArray();
}

// True once the fault id is no longer listed; with faults [{"id":3}], FaultTaken(3) is false and
// FaultTaken(4) true. A failed request also gives false.
bool CloudSimProcess::FaultTaken(int id) const {
    std::string reply;
    if (!Control("GET", "faults", "", &reply)) return false;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value("faults").toArray())
        if (v.toObject().value("id").toInt() == id) return false;
    return true;
}

QJsonArray CloudSimProcess::RequestsTo(const QString& path) const {
    QJsonArray out;
    for (const QJsonValue& v : Requests())
        if (v.toObject().value("path").toString() == path) out.append(v);
    return out;
}

bool CloudSimProcess::ClearLog() {
    std::string reply;
    return Control("POST", "log/clear", "", &reply);
}

int CloudSimProcess::AddFault(const QJsonObject& fault) {
    std::string reply;
    if (!Control("POST", "faults", QJsonDocument(fault).toJson(QJsonDocument::Compact).toStdString(), &reply))
        return -1;
    QJsonArray ids = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value("ids").toArray();
    // The first id of the reply, or -1 when the request failed or no id came back.
    return ids.isEmpty() ? -1 : ids.first().toInt();
}

bool CloudSimProcess::ClearFaults() {
    std::string reply;
    return Control("POST", "faults/clear", "", &reply);
}

QJsonObject CloudSimProcess::Mailbox(const QString& email) const {
    std::string reply;
    // Percent-encoded so the address survives the query string: a+b@x becomes a%2Bb%40x.
    const QByteArray query = QUrl::toPercentEncoding(email);
    if (!Control("GET", "mailbox?email=" + query.toStdString(), "", &reply)) return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
}

bool CloudSimProcess::ActivateAccount(const QString& email) {
    std::string reply;
    const QJsonObject body{{"email", email}};
    return Control("POST", "activate", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), &reply);
}

QJsonObject CloudSimProcess::QRCodeControl(const QJsonObject& body) { return PostControl("qrcode", body); }

QJsonObject CloudSimProcess::BindKeyControl(const QJsonObject& body) { return PostControl("bindkey", body); }

QJsonObject CloudSimProcess::UpdateControl(const QJsonObject& body) { return PostControl("update", body); }

QList<QByteArray> CloudSimProcess::FeedbackUploads() const {
    std::string reply;
    QList<QByteArray> out;
    if (!Control("GET", "uploads", "", &reply)) return out;
    const QJsonArray uploads = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value("uploads").toArray();
    // Each upload body travels as base64 in bodyBase64 and is decoded back to raw bytes.
    for (const QJsonValue& v : uploads) out << QByteArray::fromBase64(v.toObject().value("bodyBase64").toString().toLatin1());
    return out;
}

QJsonObject CloudSimProcess::AppConfigControl(const QJsonObject& body) { return PostControl("appconfig", body); }

// Shared by the control wrappers above: a compact JSON body is posted and the reply parsed, or an
// empty object is returned on failure.
QJsonObject CloudSimProcess::PostControl(const std::string& path, const QJsonObject& body) {
    std::string reply;
    if (!Control("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), &reply))
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
}

QJsonObject CloudSimProcess::AlertsControl(const QJsonObject& body) {
    std::string reply;
    if (!Control("POST", "alerts", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), &reply))
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
}

bool CloudSimProcess::ExpireSession(qint64 userid) {
    std::string reply;
    // The body is built by hand with the id as a JSON number, e.g. {"userid":4242}.
    return Control("POST", "session/expire", "{\"userid\":" + std::to_string(userid) + "}", &reply);
}

bool CloudSimProcess::ExpirePartnerSession(const QString& accessToken) {
    // Same endpoint as ExpireSession, keyed by the access token.
    QJsonObject body{{"accessToken", accessToken}};
    std::string reply;
    return Control("POST", "session/expire", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                   &reply);
}

bool CloudSimProcess::Reset() {
    std::string reply;
    return Control("POST", "reset", "", &reply);
}
