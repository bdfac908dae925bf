/*
 * Test doubles that let the request base run with no network and no real main window. FakeReply
 * hands a fixed body and error to HandleHttpReplay as an already finished reply. FakeMainUi counts
 * sign-outs and message boxes on the expiry path, and RecordingLogic records which of its three
 * reply slots each reply reaches. A FakeMainWindow must exist while a reply is handled, or the
 * expiry path never reaches FakeMainUi. Tests clear the recorded vectors themselves between cases.
 */
#pragma once
// Doubles shared by the transport, request-base and session tests.
#include "app/GlobalApplication.h"
#include "services/http/LogicHttpBase.h"
#include "shell/interface/IVQInterface.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/WaitFor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QWidget>

#include <cjson/cJSON.h>

#include <functional>
#include <vector>

// A finished reply with a given body and error, without any network.
class FakeReply : public QNetworkReply {
public:
    // The default URL has the signed-query shape, so tests that check the error slot's URL can
    // compare against it.
    FakeReply(const QByteArray& body, NetworkError error = NoError,
              const QUrl& url = QUrl(QStringLiteral("https://api.test/v4/devices/list?seq=1&userid=1&hmac=x")))
        : m_body(body) {
        setUrl(url);
        setOperation(QNetworkAccessManager::GetOperation);
        // Only a real error sets the error and its text, so a default reply reports NoError.
        if (error != NoError) setError(error, QStringLiteral("failed"));
        // Opening is needed before readAll reaches readData. Unbuffered mode passes each read
        // straight through to m_body, and marking the reply finished lets a handler read it at
        // once.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
    }
    void abort() override {}
    // Counts the unread body bytes plus anything QIODevice itself still holds. Example: a 10-byte
    // body with 4 bytes read reports 6 plus that buffer.
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = qMin<qint64>(maxSize, m_body.size() - m_offset);
        // Returns -1 (end of stream) once the body is used up, so an empty body ends at once. It
        // returns 0 only for a zero maxSize while bytes remain.
        if (n <= 0) return m_offset >= m_body.size() ? -1 : 0;
        memcpy(data, m_body.constData() + m_offset, static_cast<size_t>(n));
        m_offset += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

// The main window's part of the expiry path.
class FakeMainUi : public IVQInterface, public ISessionExpiryUi {
public:
    // Page 0 is what OnLogout leaves behind, and replies that expire on page 0 stay silent.
    // Starting at 1 makes the expiry path act by default.
    int page = 1;
    int logouts = 0;
    int messages = 0;
    QString lastMessage;
    // Runs before ShowMsg returns, so a test can keep handling replies "under" the box as a modal
    // loop would.
    std::function<void()> whileMessageShows;  // runs inside the "modal" box

    int GetCurrentPage() override { return page; }
    void OnLogout() override {
        ++logouts;
        page = 0;
    }
    // The counters rise before whileMessageShows runs, so replies handled during it already see
    // this message counted.
    int ShowMsg(const QString& text, int) override {
        ++messages;
        lastMessage = text;
        if (whileMessageShows) whileMessageShows();
        return 0;
    }
};

// A main window whose interface 13 is the double above.
class FakeMainWindow : public omdtest::FakeMainWindow {
public:
    // Puts the double at index 13 of the base window's interface table, where the expiry path
    // looks.
    explicit FakeMainWindow(FakeMainUi* ui) { interfaces[13] = ui; }
};

// A logic object that records what reaches each of its slots.
class RecordingLogic : public CLogicHttpBase {
public:
    struct Json {
        QString url, key;
        QByteArray text;  // the tree printed back
        STRU_HTTP_REQUEST_PARAM param;
    };
    struct Error {
        QString url, key;
        int error;
    };
    struct Data {
        QString key;
        int error;
        QByteArray body;
    };
    std::vector<Json> json;
    std::vector<Error> errors;
    std::vector<Data> data;
    std::function<void()> onJson;

    // The tree is printed into text so the record keeps no cJSON pointer. onJson runs after the
    // push, so a hook sees the new count.
    void DealHttpReplayJson(QString url, QString key, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override {
        char* text = cJSON_PrintUnformatted(root);
        json.push_back({url, key, QByteArray(text), param});
        cJSON_free(text);
        if (onJson) onJson();
    }
    void DealHttpReplayJsonError(QString url, QString key, int error, const STRU_HTTP_REQUEST_PARAM&) override {
        errors.push_back({url, key, error});
    }
    void DealHttpReplayData(QString key, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM&) override {
        // Reads the whole body while the reply is still alive and keeps its error as an int.
        data.push_back({key, static_cast<int>(reply->error()), reply->readAll()});
    }
    // One per handled reply across all three slots; the tests expect each reply to raise this by
    // exactly one.
    size_t Done() const { return json.size() + errors.size() + data.size(); }
};

using omdtest::WaitFor;
