#pragma once
// The floating strip of thumbnails over the bottom of the alert player's video area, for alerts
// that carry several pictures: the first thumbnail stands for the clip, the others for the
// pictures. A press selects a thumbnail and has the player show it. GUI thread.
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <memory>

#include "shell/popup/UIDlgPopupParentOwner.h"

// One thumbnail. state: 0 loading, 1 failed, 2 clip cannot be played, 3 link expired, 4 ready.
struct STRU_ALERTMSG_IMG_TUMB_ITEM {
    QString url;
    QString password;
    QImage picture;
    bool selected = false;
    bool clip = false;
    int index = 0;
    int state = 0;
};

namespace Ui {
class CUIVideoShowAlertMsgImgTumb;
}

class CUIVideoShowAlertMsgImgTumb : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUIVideoShowAlertMsgImgTumb(QWidget* parent = nullptr);
    ~CUIVideoShowAlertMsgImgTumb() override;

    static QSize GetStripSize() { return QSize(0, 70); }

    void SetItems(const QList<STRU_ALERTMSG_IMG_TUMB_ITEM>& items);
    // The selected item; an empty one when none is.
    STRU_ALERTMSG_IMG_TUMB_ITEM GetCurrentItem() const;
    // The first item with that url. Without force the clip item keeps its state (false).
    // Otherwise the state is set and the result is whether the item is selected.
    bool SetItemState(QString url, int state, bool force);
    // Replaces the picture of the first item with that url (its state too, unless it is the
    // clip item); the result is whether the item is selected.
    bool SetItemImage(QString url, int state, QImage picture);
    // Writes every loaded picture but the clip's to "<base>_<index>.jpg".
    void SaveImages(QString base);

    // For tests: the thumbnails in order.
    QList<QWidget*> Thumbnails() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* FindByUrl(const QString& url) const;
    void PaintThumbnail(QWidget* thumbnail);
    void Select(QWidget* thumbnail);

    QMap<QWidget*, STRU_ALERTMSG_IMG_TUMB_ITEM> m_items;
    QWidget* m_selected = nullptr;
    std::unique_ptr<Ui::CUIVideoShowAlertMsgImgTumb> ui;
};
