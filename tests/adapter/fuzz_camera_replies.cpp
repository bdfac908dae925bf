// Camera-information, record-list and version replies as a camera might send them.
#include "camera/adapter/CameraReplyParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the result code's sign; the rest is the reply.
    const int result = (data[0] & 1) ? -1 : 0;
    const char* reply = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    STRU_CAMERA_INFO_REPLY info;
    ParseCameraInfoReply(result, reply, length, &info);
    for (bool tnp : {true, false}) {
        STRU_RECORD_LIST_REPLY list;
        ParseVideoRecordListReply(result, reply, length, tnp, &list);
    }
    ParseCameraVersionReply(result, reply, length);
    return 0;
}
