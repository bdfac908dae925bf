// The demo data sets of the two simulators fit together: the demo account lists cameras of both
// P2P families, one with a PIN, one offline, one pan-tilt; every online camera it lists is served
// by camsim under its P2P id, in its family, with the same password; and the UID of every IOTC
// camera is one the client reaches over IOTC (a lower-case UID would wait for TNP data).
#include "app/common/CommonHelpers.h"
#include "tests/support/CamSimProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>

namespace {

QJsonObject ReadJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

TEST(DemoData, TheCloudsDemoAccountListsOnlyCamerasCamsimServes) {
    const QString source = QStringLiteral(OMD_SOURCE_DIR);
    const QJsonObject cloud = ReadJson(source + "/tools/cloudsim/data/demo.json");
    const QJsonObject cams = ReadJson(source + "/tools/camsim/data/demo.json");
    ASSERT_FALSE(cloud.isEmpty());
    ASSERT_FALSE(cams.isEmpty());

    std::map<QString, QJsonObject> cloudCameras, camsimCameras;
    for (const QJsonValue& v : cloud.value("cameras").toArray()) cloudCameras[v["uid"].toString()] = v.toObject();
    for (const QJsonValue& v : cams.value("cameras").toArray()) camsimCameras[v["id"].toString()] = v.toObject();

    CamSimProcess sim;
    ASSERT_TRUE(sim.start((source + "/tools/camsim/data/demo.json").toStdString())) << sim.error();

    const QJsonObject account = cloud.value("accounts").toArray().at(0).toObject();
    ASSERT_EQ(account.value("email").toString(), "demo@example.com");
    std::set<QString> families;
    int withPin = 0, offline = 0, panTilt = 0;
    for (const QJsonValue& d : account.value("devices").toArray()) {
        const QString uid = d["uid"].toString();
        SCOPED_TRACE(uid.toStdString());
        ASSERT_TRUE(cloudCameras.count(uid));
        const QJsonObject c = cloudCameras[uid];
        const QString family = c.value("family").toString();
        families.insert(family);
        if (!c.value("pin").toString().isEmpty()) ++withPin;
        if (c.value("panTilt").toBool()) ++panTilt;
        if (family == "iotc") { EXPECT_EQ(GetP2PTypeByUID(uid), 0) << "an IOTC camera needs a UID with upper case"; }

        const QString p2pId = c.value("p2pId").toString();
        ASSERT_TRUE(camsimCameras.count(p2pId)) << "camsim has no camera " << p2pId.toStdString();
        const QJsonObject served = camsimCameras[p2pId];
        EXPECT_EQ(served.value("family").toString(), family);
        EXPECT_EQ(served.value("password").toString(), c.value("password").toString());
        const QJsonObject status =
            QJsonDocument::fromJson(QByteArray::fromStdString(sim.control("status " + p2pId.toStdString()))).object();
        EXPECT_EQ(status.value("online").toBool(), c.value("online").toBool());
        if (!c.value("online").toBool()) ++offline;
        if (c.value("panTilt").toBool()) { EXPECT_TRUE(status["panTilt"]["enabled"].toBool()); }
    }
    EXPECT_EQ(families, (std::set<QString>{"iotc", "pppp"}));
    EXPECT_GE(withPin, 1);
    EXPECT_GE(offline, 1);
    EXPECT_GE(panTilt, 1);
}

}  // namespace

namespace {

// Every cloud picture of the demo lies inside one of its camera's cloud recordings, so that a
// click on a picture plays from that moment: pictures are given relative to the data set's
// loading ("ago"), as the recordings are (pictures at fixed times of every day would fall
// between them), and a picture kept on the day of the loading ("today") lies in a recording so kept.
TEST(DemoData, EveryCloudPictureLiesInsideARecording) {
    const QJsonObject cloud = ReadJson(QStringLiteral(OMD_SOURCE_DIR) + "/tools/cloudsim/data/demo.json");
    ASSERT_FALSE(cloud.isEmpty());
    int pictures = 0;
    for (const QJsonValue& c : cloud.value("cameras").toArray()) {
        const QJsonObject storage = c["cloudStorage"].toObject();
        if (storage.isEmpty()) continue;
        SCOPED_TRACE(c["uid"].toString().toStdString());
        EXPECT_FALSE(storage.contains("imagesDaily")) << "pictures at times of day fall between the recordings";
        const QJsonArray recordings = storage.value("recordings").toArray();
        EXPECT_FALSE(recordings.isEmpty());
        for (const QJsonValue& picture : storage.value("images").toArray()) {
            ASSERT_TRUE(picture["ago"].isDouble()) << "a picture's time relative to the recordings";
            const double ago = picture["ago"].toDouble();
            bool inside = false;
            for (const QJsonValue& r : recordings) {
                ASSERT_TRUE(r["ago"].isDouble());
                const double start = r["ago"].toDouble();
                const double length = r["segments"].toDouble() * r["seconds"].toDouble(2);
                // a little after the start and before the end, where a playlist from it still has video;
                // both kept on the loading's day or neither (the simulator moves those so kept together)
                inside = inside || (ago <= start - 5 && ago >= start - length + 5 &&
                                    picture["today"].toBool() == r["today"].toBool());
            }
            EXPECT_TRUE(inside) << "the picture of " << ago << " s ago is in no recording";
            ++pictures;
        }
    }
    EXPECT_GE(pictures, 4);
}

}  // namespace
