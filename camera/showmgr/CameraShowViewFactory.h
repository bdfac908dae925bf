#pragma once
// How the live-view manager makes the widgets of a view and the logic of a grid cell. The
// live-view widgets install their factory with SetCameraShowViewFactory; without one the
// manager opens nothing. GUI thread only.
class QWidget;
class IUIVQVideoShowOne;
class IUIVQVideoShowGroupItem;
class ILogicCameraShowGroupItem;
struct STRU_CAMERASHOW_ITEM;

class ICameraShowViewFactory {
public:
    virtual ~ICameraShowViewFactory() = default;

    // The single-camera page under parent; *widget receives the page's widget.
    virtual IUIVQVideoShowOne* CreateShowOne(QWidget* parent, QWidget** widget) = 0;
    // A grid cell under parent (its widget: IUIVQVideoShowGroupItem::GetWidget).
    virtual IUIVQVideoShowGroupItem* CreateGroupItem(QWidget* parent) = 0;
    // The logic of a grid cell.
    virtual ILogicCameraShowGroupItem* CreateGroupItemLogic() = 0;
    // The entry of a new view, once it is complete: the view and the cell logic keep a copy.
    virtual void SetShowItem(const STRU_CAMERASHOW_ITEM& item) = 0;
};

// Installs the factory (null: none). No ownership passes.
void SetCameraShowViewFactory(ICameraShowViewFactory* factory);
ICameraShowViewFactory* GetCameraShowViewFactory();
