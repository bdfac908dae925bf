// The cloud-video reply parsers and the playlist reader on arbitrary input. The first byte
// picks the reader: the playlist, or the JSON reply of the service state, the recorded days,
// the video list or the deletion; the rest is the body.
#include "cloud/logic/CloudPlaylistParser.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"

#include <QCoreApplication>

#include <cjson/cJSON.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_cloud_replies";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static CLogicCameraShowCloudStorage* logic = new CLogicCameraShowCloudStorage();
    (void)app;
    if (size == 0) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    static const char* const keys[] = {DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosWithUid,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid};
    const int pick = data[0] % 5;
    if (pick == 4) {
        CloudStorageRuns runs;
        QVector<CloudStoragePart> parts;
        ParseCloudPlaylist(body, &runs, &parts);
        for (const CloudStoragePart& part : parts)
            if (part.isEmpty()) __builtin_trap();  // a part holds at least one entry
        return 0;
    }
    cJSON* root = cJSON_Parse(body.constData());
    if (!root) return 0;
    const STRU_HTTP_REQUEST_PARAM param(QStringLiteral("DEMO-TNP-000001-ABCDE"), QDateTime::currentDateTime(),
                                        QDateTime::currentDateTime(), int(data[0] >> 4) % 4, 1, 2, 3u);
    logic->DealHttpReplayJson(QString(), QString::fromLatin1(keys[pick]), root, param);
    cJSON_Delete(root);
    return 0;
}
