#pragma once
// The alert list's column of tiles: the model with one row per listed alert (each row's
// picture asked of the alert logic once, the first time its tile is painted), the tile painter
// and the list view that reports each change of its current row. GUI thread only.
//
// The rows' pictures live in a cache bounded by bytes (CAlertPictureCache), not in the rows: a
// tile that comes back into view after its picture left memory gets it again from the picture's
// file, read off the GUI thread, and is repainted when it is there.
#include "shell/interface/AlertMsgTypes.h"

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

// The name of a kind in usage analytics ("unkown" for kinds without a name).
QString GetAlertTypeKey(const STRU_ALERTMSG_INFO& alert);

class CAlertPictureCache;

class CAlertMsgListViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The role of a row's whole record (STRU_VQLOGIC_ALERTMSG_INFO_UI); the only role answered.
    enum { RowRole = Qt::UserRole };

    explicit CAlertMsgListViewModel(QObject* parent = nullptr);
    ~CAlertMsgListViewModel() override;

    // Replaces the rows; alerts of kind 6 and of cameras not in the session are left out.
    void SetAlertMsgList(const typeAlertMsgInfo& alerts);
    void ClearAlertMsgList();
    // True when the row was unwatched and is marked now (or is out of range); false when it
    // was watched already.
    bool MarkAlertMsgWatched(int row);
    // Removes the first row with the alert's camera id, time and kind.
    void RemoveAlertMsg(const STRU_ALERTMSG_INFO& alert);
    // That row; -1 when none matches.
    int FindAlertMsg(const STRU_ALERTMSG_INFO& alert) const;
    // False for a row out of range. image: the row's picture while memory holds it, else null.
    bool GetAlertMsgAt(int row, QString* name, QImage* image, STRU_ALERTMSG_INFO* alert) const;
    // Indexes of a row, of the row after and of the row before; not range-checked.
    QModelIndex IndexAt(int row) const;
    QModelIndex NextIndex(const QModelIndex& index) const;
    QModelIndex PreviousIndex(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The row's record with its picture as far as the cache has it (a picture on file is read
    // and its row changes when it is there).
    QVariant data(const QModelIndex& index, int role) const override;

    // The pictures of the rows (for tests and measurements).
    const CAlertPictureCache* Pictures() const { return m_pPictures; }

public slots:
    void slot_loadAlertVideoImgResult(QString astrImgUrl, int aiResult, QImage aoImg);

private slots:
    void slot_pictureReady(QString url);
    void slot_pictureLost(QString url);

private:
    // The row's request mark beyond 0 (not asked) and 1 (asked): its picture came and is in
    // m_pPictures under its first picture URL. The rows' own image fields stay null.
    static constexpr int kPictureCached = 2;
    template <class Change>
    void ForRowsOfPicture(const QString& url, Change change);

    // data() marks a row's picture as asked for.
    mutable QList<STRU_VQLOGIC_ALERTMSG_INFO_UI> m_rows;
    CAlertPictureCache* m_pPictures;  // a child
};

class CAlertMsgListViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The tile's size and the picture's place in it.
    enum { TileWidth = 178, TileHeight = 150, PictureHeight = 98 };

    explicit CAlertMsgListViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The kind's icon, watched or unwatched; null for kinds without one.
    static QPixmap KindIcon(int kind, bool watched);
};

class CAlertMsgListView : public QListView {
    Q_OBJECT
public:
    explicit CAlertMsgListView(QWidget* parent = nullptr);

signals:
    void signal_currentRowChanged(const QModelIndex& currentRow);

protected:
    // Only reports the new current row.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // No drag and no drag selection start from the list.
    void mouseMoveEvent(QMouseEvent* event) override;
};
