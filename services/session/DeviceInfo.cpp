/*
 * Answers questions about a device record: permissions from category and access-right bits, model
 * families of kind-0 devices, and whether firmware is below a minimum chosen by device kind.
 * Versions are split into digit and non-digit runs; digit runs compare as numbers and other runs
 * as text, so "1.10" ranks above "1.9". DeviceTypeToKind maps numeric types to the kinds that
 * choose the minimum, and IsSupportedDeviceType accepts exactly the type texts that mapping lists.
 */
#include "services/session/DeviceInfo.h"

#include <QStringList>

namespace {

bool IsOwnModelIn(const STRU_DEVICE_INFO& device, std::initializer_list<const char*> models) {
    // Only kind 0 devices can match, and the model text must equal a listed value exactly.
    if (device.kind != 0) return false;
    for (const char* m : models)
        if (device.model == QLatin1String(m)) return true;
    return false;
}

// Splits a version text into runs of digits and runs of anything else.
QStringList VersionTokens(const QString& text) {
    QStringList tokens;
    QString current;
    bool digits = false;
    for (QChar c : text) {
        bool isDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A switch between digit and non-digit closes the current run, so "1.0b" yields "1", ".",
        // "0", "b"; empty text yields no runs.
        if (!current.isEmpty() && isDigit != digits) {
            tokens << current;
            current.clear();
        }
        digits = isDigit;
        current += c;
    }
    if (!current.isEmpty()) tokens << current;
    return tokens;
}

bool IsDigitRun(const QString& token) {
    return !token.isEmpty() && token[0] >= QLatin1Char('0') && token[0] <= QLatin1Char('9');
}

// Two runs of digits compared as numbers of any length.
int CompareNumbers(QString a, QString b) {
    while (a.size() > 1 && a[0] == QLatin1Char('0')) a.remove(0, 1);
    while (b.size() > 1 && b[0] == QLatin1Char('0')) b.remove(0, 1);
    // Leading zeros are stripped but one digit is kept, so a longer run is larger and equal
    // lengths compare as text; "007" against "10" becomes "7" against "10" and gives -1.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

}  // namespace

bool STRU_DEVICE_INFO::IsOperatePermitted() const {
    if (category == 0) return true;
    // Category 0 is always permitted, category 1 needs bit 2 of accessRight, and any other
    // category is refused.
    return category == 1 && (accessRight & 2) != 0;
}

bool STRU_DEVICE_INFO::IsAlertPermitted() const { return IsOperatePermitted(); }

bool STRU_DEVICE_INFO::IsRunModeModel() const {
    return IsOwnModelIn(*this, {"3", "5", "12", "14", "17", "18", "37", "39", "43", "44", "52", "57", "68", "tmp56",
                                "tmp60"});
}

bool STRU_DEVICE_INFO::IsSDCardSpeedModel() const { return IsOwnModelIn(*this, {"12", "15", "18"}); }

bool STRU_DEVICE_INFO::IsCloudStorageModel() const { return IsOwnModelIn(*this, {"12", "15", "17", "18"}); }

bool STRU_DEVICE_INFO::IsModel12Or18() const { return IsOwnModelIn(*this, {"12", "18"}); }

bool STRU_DEVICE_INFO::IsFirmwareTooOld(QString version) const {
    int deviceKind = 0;
    if (kind == 1) {
        deviceKind = model == QLatin1String("nimbo.camera.kt1") ? 6 : 0;
    } else {
        bool ok = false;
        int type = model.toInt(&ok, 10);
        // A non-numeric model of a device not of kind 1 is never considered too old.
        if (!ok) return false;
        deviceKind = DeviceTypeToKind(type);
    }
    // DeviceTypeToKind gives 0 for type 1 and for unlisted types, so all of them use this minimum;
    // type 3 maps to 2 and uses the next one.
    if (deviceKind == 0) return CompareFirmwareVersions(version, QStringLiteral("1.8.7.0B_201703271516")) < 0;
    if (deviceKind == 2) return CompareFirmwareVersions(version, QStringLiteral("1.9.1.0G_201701161401")) < 0;
    return false;
}

int CompareFirmwareVersions(const QString& a, const QString& b) {
    const QStringList left = VersionTokens(a);
    const QStringList right = VersionTokens(b);
    for (int i = 0; i < left.size() && i < right.size(); ++i) {
        // A digit run facing a non-digit run is compared as text.
        int r = IsDigitRun(left[i]) && IsDigitRun(right[i]) ? CompareNumbers(left[i], right[i])
                                                            : QString::compare(left[i], right[i], Qt::CaseSensitive);
        if (r != 0) return r < 0 ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    // When all shared runs are equal, the shorter version is lower, so "1.8" is below "1.8.1".
    return left.size() < right.size() ? -1 : 1;
}

int DeviceTypeToKind(int type) {
    switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 6;
    case 5: return 3;
    case 6: return 7;
    case 7: return 8;
    case 9: return 4;
    case 12: return 9;
    case 13: return 10;
    case 14: return 13;
    case 15: return 13;
    case 17: return 11;
    case 18: return 12;
    default: return 0;
    }
}

bool IsSupportedDeviceType(QString type) {
    // Matching is exact on the text, so "01" or " 1" is not supported.
    static const QStringList supported = {"1", "2", "3", "4", "5", "6", "7", "9", "12", "13", "14", "15", "17", "18"};
    return supported.contains(type);
}

QString g_strAppConfigJson;
