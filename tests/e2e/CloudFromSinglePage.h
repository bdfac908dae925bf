#pragma once
// The way into cloud playback that a user takes: the camera's row in the device list, its single
// page (live picture first: the camera is connected and has told its firmware version), and the
// page's cloud-videos button. Null, with the failure noted, when a step does not come.
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/render/UICameraShowWidget.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace omdtest {

inline CUICloudStorageWatchMain* OpenCloudFromSinglePage(QWidget* window, const QString& id) {
    auto* devices = window->findChild<CUISetDeviceList*>();
    EXPECT_NE(devices, nullptr);
    if (!devices) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return devices->RowById(id) && devices->RowById(id)->isVisible(); }, 20000));
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < devices->ListWidget()->count() && !item; ++i)
        if (devices->RowOf(devices->ListWidget()->item(i)) == devices->RowById(id)) item = devices->ListWidget()->item(i);
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    ClickListItem(devices->ListWidget(), item);
    CCameraShowOne* single = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (single = window->findChild<CCameraShowOne*>()) != nullptr; }));
    if (!single) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return single->VideoWidget()->HasVideoFrame(); }, 30000));
    QString version;
    EXPECT_TRUE(WaitFor(
        [&] { return CPBaseCameraStateMgr::GetInstance()->UpdateCameraVersion(id, &version) && !version.isEmpty(); }));
    auto* cloudButton = single->findChild<QPushButton*>(QStringLiteral("pushButton_CloudStorage"));
    EXPECT_NE(cloudButton, nullptr);
    EXPECT_TRUE(WaitFor([&] { return cloudButton && cloudButton->isVisible() && cloudButton->isEnabled(); }, 30000));
    if (!cloudButton) return nullptr;
    QTest::mouseClick(cloudButton, Qt::LeftButton);
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();
    EXPECT_TRUE(pane && WaitFor([&] { return pane->GetPage() == IUIVQVideoShowMain::PageCloudPlayback; }));
    return window->findChild<CUICloudStorageWatchMain*>();
}

}  // namespace omdtest
