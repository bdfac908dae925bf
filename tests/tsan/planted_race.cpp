// A program with one data race that ThreadSanitizer must report whatever suppression file of the
// project it runs with: a worker thread writes a number while a timer's function on the Qt event
// loop writes it too, with nothing ordering the two. Its only output is the sanitizer's report;
// it exits 0 when the sanitizer is silent.
#include <QCoreApplication>
#include <QTimer>

#include <thread>

namespace {

int g_shared = 0;

void WriteFromWorker() { g_shared = 2; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread worker(WriteFromWorker);
    QTimer::singleShot(0, &app, [&app] {
        g_shared = 1;
        app.quit();
    });
    const int result = app.exec();
    worker.join();
    // read, so that neither write can be left out
    return g_shared == 1 || g_shared == 2 ? result : 1;
}
