// Device record helpers: permissions, model families, device kinds and firmware age.
#include "services/session/DeviceInfo.h"

#include <gtest/gtest.h>

namespace {

STRU_DEVICE_INFO Device(int kind, const char* model, int category = 0, int accessRight = 0) {
    STRU_DEVICE_INFO d;
    d.kind = kind;
    d.model = QString::fromLatin1(model);
    d.category = category;
    d.accessRight = accessRight;
    return d;
}

TEST(DeviceInfo, DefaultsAreThoseOfAnUnknownCamera) {
    STRU_DEVICE_INFO d;
    EXPECT_FALSE(d.hasPincode || d.wakeup || d.noPCPlayback || d.support4G);
    EXPECT_EQ(d.iccidSource, -1);
    EXPECT_EQ(d.category, 0);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.accessRight, 0);
    EXPECT_TRUE(d.uid.isEmpty() && d.infoDid.isEmpty());
}

TEST(DeviceInfo, PermissionsFollowCategoryAndAccessRight) {
    struct Case {
        int category, accessRight;
        bool permitted;
    } cases[] = {
        {0, 0, true}, {0, 1, true}, {0, 2, true},   // owned: whatever the access right
        {1, 3, true}, {1, 2, true}, {1, 1, false}, {1, 0, false}, {1, 6, true},
        {2, 2, false}, {2, 3, false}, {-1, 2, false},
    };
    for (const Case& c : cases) {
        STRU_DEVICE_INFO d = Device(0, "1", c.category, c.accessRight);
        EXPECT_EQ(d.IsOperatePermitted(), c.permitted) << c.category << "/" << c.accessRight;
        EXPECT_EQ(d.IsAlertPermitted(), c.permitted) << c.category << "/" << c.accessRight;
    }
}

TEST(DeviceInfo, ModelFamilies) {
    struct Case {
        const char* model;
        bool runMode, sdSpeed, cloud, model12Or18;
    } cases[] = {
        {"3", true, false, false, false},   {"5", true, false, false, false},  {"12", true, true, true, true},
        {"14", true, false, false, false},  {"15", false, true, true, false},  {"17", true, false, true, false},
        {"18", true, true, true, true},     {"37", true, false, false, false}, {"68", true, false, false, false},
        {"tmp56", true, false, false, false}, {"tmp60", true, false, false, false},
        {"1", false, false, false, false},  {"2", false, false, false, false}, {"012", false, false, false, false},
        {"12 ", false, false, false, false}, {"TMP56", false, false, false, false}, {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        STRU_DEVICE_INFO own = Device(0, c.model);
        EXPECT_EQ(own.IsRunModeModel(), c.runMode) << c.model;
        EXPECT_EQ(own.IsRunModeModelFlag(), c.runMode ? 1 : 0) << c.model;
        EXPECT_EQ(own.IsSDCardSpeedModel(), c.sdSpeed) << c.model;
        EXPECT_EQ(own.IsCloudStorageModel(), c.cloud) << c.model;
        EXPECT_EQ(own.IsCloudSpeedModel(), c.cloud) << c.model;
        EXPECT_EQ(own.IsModel12Or18(), c.model12Or18) << c.model;

        STRU_DEVICE_INFO partner = Device(1, c.model);  // every model test is false for partner cameras
        EXPECT_FALSE(partner.IsRunModeModel() || partner.IsSDCardSpeedModel() || partner.IsCloudStorageModel() ||
                     partner.IsCloudSpeedModel() || partner.IsModel12Or18())
            << c.model;
    }
}

TEST(DeviceInfo, DeviceTypeToKindTable) {
    const int table[][2] = {{1, 0},  {2, 1},  {3, 2},   {4, 6},   {5, 3},  {6, 7},  {7, 8},  {9, 4},
                            {12, 9}, {13, 10}, {14, 13}, {15, 13}, {17, 11}, {18, 12}, {8, 0}, {10, 0},
                            {11, 0}, {16, 0}, {0, 0},   {-1, 0},  {19, 0}, {57, 0}};
    for (const auto& row : table) EXPECT_EQ(DeviceTypeToKind(row[0]), row[1]) << row[0];
}

TEST(DeviceInfo, SupportedDeviceTypes) {
    for (const char* t : {"1", "2", "3", "4", "5", "6", "7", "9", "12", "13", "14", "15", "17", "18"})
        EXPECT_TRUE(IsSupportedDeviceType(QString::fromLatin1(t))) << t;
    for (const char* t : {"8", "10", "11", "16", "19", "0", "", "01", " 1", "abc", "nimbo.camera.v1"})
        EXPECT_FALSE(IsSupportedDeviceType(QString::fromLatin1(t))) << t;
}

TEST(DeviceInfo, FirmwareAgeComparesVersionNumbers) {
    struct Case {
        int kind;
        const char* model;
        const char* version;
        bool tooOld;
    } cases[] = {
        // kind 0 (type 1 and every type without a kind of its own): threshold 1.8.7.0B_201703271516
        {0, "1", "1.8.7.0B_201703271515", true},
        {0, "1", "1.8.7.0B_201703271516", false},
        {0, "1", "1.8.6.9Z_209912312359", true},
        {0, "1", "1.10.0.0A_201801010000", false},  // 10 > 8 as a number, although "1.10" sorts before "1.8"
        {0, "1", "1.9.0.0A_201701010000", false},
        {0, "1", "2.0.0.0A_201601010000", false},
        {0, "1", "1.8.7.0A_201803271516", true},    // same numbers up to the build letter, which sorts first
        {0, "1", "01.08.07.00B_201703271516", false},  // leading zeros do not change a number
        {0, "1", "1.8.7", true},                    // a prefix of the threshold is older
        {0, "1", "", true},
        {0, "8", "1.8.0.0A_201601010000", true},    // type 8 has no kind of its own: kind 0
        {0, "16", "1.8.0.0A_201601010000", true},
        // kind 2 (type 3): threshold 1.9.1.0G_201701161401
        {0, "3", "1.9.1.0G_201701161400", true},
        {0, "3", "1.9.1.0G_201701161401", false},
        {0, "3", "1.10.1.0G_201601010000", false},
        {0, "3", "1.9.0.9G_209901010000", true},
        // other kinds never count as too old
        {0, "2", "0.0.1", false},
        {0, "12", "0.0.1", false},
        {0, "4", "0.0.1", false},   // kind 6
        // a model text that is no number
        {0, "tmp56", "0.0.1", false},
        {0, "", "0.0.1", false},
        // partner cameras
        {1, "nimbo.camera.v1", "1.8.7.0A_201703271516", true},
        {1, "nimbo.camera.v1", "1.10.0.0A_201703271516", false},
        {1, "nimbo.camera.kt1", "0.0.1", false},   // kind 6
        {1, "something.else", "1.0.0.0A_201001010000", true},  // counts as kind 0
        {1, "3", "1.9.0.0G_201701161400", false},  // the kind-0 threshold: a partner model is never a type code
    };
    for (const Case& c : cases) {
        STRU_DEVICE_INFO d = Device(c.kind, c.model);
        EXPECT_EQ(d.IsFirmwareTooOld(QString::fromLatin1(c.version)), c.tooOld)
            << "kind " << c.kind << " model " << c.model << " version " << c.version;
    }
}

TEST(DeviceInfo, CompareFirmwareVersionsIsAnOrder) {
    EXPECT_EQ(CompareFirmwareVersions("1.2.3", "1.2.3"), 0);
    EXPECT_LT(CompareFirmwareVersions("1.2.3", "1.2.10"), 0);
    EXPECT_GT(CompareFirmwareVersions("1.2.10", "1.2.3"), 0);
    EXPECT_LT(CompareFirmwareVersions("1.2", "1.2.0"), 0);
    EXPECT_LT(CompareFirmwareVersions("1.2.3A", "1.2.3B"), 0);
    // numbers longer than any integer type still compare
    EXPECT_LT(CompareFirmwareVersions("1.99999999999999999999998", "1.99999999999999999999999"), 0);
}

}  // namespace
