#include "app/startup/QtMessageLog.h"

#include "logdll/VQLog.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

const std::wstring kQtLog = L"Qt.log";
constexpr size_t kKeptBeforeReady = 200;

struct KeptMessage {
    int level;
    std::string tag;
    std::string text;
};

struct QtLogState {
    std::mutex lock;
    bool ready = false;
    std::vector<KeptMessage> kept;  // before the log is ready
};

QtLogState& state() {
    static QtLogState* s = new QtLogState;  // never destroyed: threads may log during exit
    return *s;
}

int LevelOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg:
    case QtFatalMsg: return 3;
    }
    return 2;
}

void Write(const KeptMessage& m) { VQ_LOG(kQtLog, m.level, m.tag, "%s", m.text.c_str()); }

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    KeptMessage m{LevelOf(type), std::string("Qt"), text.toUtf8().toStdString()};
    if (context.category && *context.category && std::string(context.category) != "default")
        m.tag += std::string(" ") + context.category;
    QtLogState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.ready) Write(m);
    if (type == QtFatalMsg) {
        // The program ends here: the user learns why, from this message and the warnings kept
        // before the log was ready (such as the display that could not be reached); the kept
        // debug and info lines are diagnostics, which have no log to go to now.
        for (const KeptMessage& k : s.kept)
            if (k.level >= LevelOf(QtWarningMsg)) std::fprintf(stderr, "%s\n", k.text.c_str());
        s.kept.clear();
        std::fprintf(stderr, "%s\n", m.text.c_str());
        std::fflush(stderr);
        return;
    }
    if (!s.ready && s.kept.size() < kKeptBeforeReady) s.kept.push_back(std::move(m));
}

}  // namespace

void InstallQtMessageLog() { qInstallMessageHandler(Handle); }

void MarkQtMessageLogReady() {
    QtLogState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.ready = true;
    for (const KeptMessage& m : s.kept) Write(m);
    s.kept.clear();
}
