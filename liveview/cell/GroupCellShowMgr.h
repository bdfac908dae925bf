#pragma once
// The live-view manager the grid cells, their overlays and toolbars report to (selection,
// showing a cell alone): the process's manager unless a test installs its own. GUI thread.
class CCameraShowMgr;

void SetGroupCellShowMgr(CCameraShowMgr* mgr);
// Never null.
CCameraShowMgr* GroupCellShowMgr();
