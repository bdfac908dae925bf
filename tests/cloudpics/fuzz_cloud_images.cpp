// The cloud-picture list reader on arbitrary reply text: it never crashes, and whatever it
// accepts carries a URL with a time stamp.
#include "cloud/logic/CloudImagesParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    typeCloudImageInfoDatabase list;
    ParseCloudImagesJson(QStringLiteral("DEMO-TNP-000001-ABCDE"), text, &list);
    for (const STRU_CLOUDIMAGE_INFO& info : list) {
        quint32 time = 0;
        if (!CloudImageTimeFromUrl(info.imageUrl, &time) || time != info.time) __builtin_trap();
    }
    return 0;
}
