// Arbitrary bytes as the web-picture cache's index (WebImageDownload.dat) and, after the first
// "\n--journal--\n" when there is one, as its journal (WebImageDownload.journal), read when the
// cache is made and written back when it goes. Whatever they say, a file outside the cache's
// folder is never deleted (the seeds name one, by a path relative to the working folder), nor a
// file of the folder that neither of them names, every entry kept names a file that exists, and
// the index written back reads again to no more than it held. At the end of the run the application goes before the process's static objects
// (FuzzEnd.h).
#include "app/paths/DataPaths.h"
#include "cloudbuy/logic/LogicWebImageCache.h"
#include "tests/support/FuzzApplicationEnd.h"
#include "tests/support/FuzzDataRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omdtest::UseFuzzDataRoot("fuzz_web_image_index");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_web_image_index";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        auto* made = new QCoreApplication(argc, argv);
        omdtest::AtFuzzEnd([made] { omdtest::EndApplication(made); });
        return made;
    }();
    (void)app;
    // a stored picture, a file of the user's in the folder, and a file beside the data root's
    // folder that is no picture of the cache
    WriteFile(GetWebImageDownloadDirPath() + "kept.jpg", "picture");
    const QString user = GetWebImageDownloadDirPath() + "user.docx";
    WriteFile(user, "the user's");
    const QString outside = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/outside.jpg";
    WriteFile(outside, "not the cache's");
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const QByteArray separator("\n--journal--\n");
    const int split = input.indexOf(separator);
    WriteFile(CLogicWebImageCache::IndexPath(), split < 0 ? input : input.left(split));
    if (split < 0) {
        QFile::remove(CLogicWebImageCache::JournalPath());
    } else {
        WriteFile(CLogicWebImageCache::JournalPath(), input.mid(split + separator.size()));
    }

    std::map<QString, CLogicWebImageCache::Entry> first;
    {
        CLogicWebImageCache cache;
        first = cache.Entries();
    }
    if (!QFileInfo::exists(outside)) std::abort();
    if (!input.contains("user.docx") && !QFileInfo::exists(user)) std::abort();
    for (const auto& entry : first)
        if (!QFileInfo(entry.second.file).isFile()) std::abort();
    CLogicWebImageCache again;
    for (const auto& entry : again.Entries())
        if (!first.count(entry.first)) std::abort();
    return 0;
}
