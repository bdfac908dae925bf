#pragma once
// A camera tile of the group editor's two lists: the camera's cover, its elided name and PIN
// mark, and either a selection mark (tiles of the camera list) or a remove button (tiles of
// the group list).
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class CListWidgetItemShowDeviceGroup;
}

class CListWidgetItemShowDeviceGroup : public QWidget {
    Q_OBJECT
public:
    enum { NameWidth = 174 };
    // Where the cover lies in the tile (the form places its cover area and mark there too).
    enum { CoverLeft = 2, CoverTop = 9, CoverWidth = 174, CoverHeight = 102 };

    explicit CListWidgetItemShowDeviceGroup(bool candidate);
    ~CListWidgetItemShowDeviceGroup() override;

    void SetDeviceName(QString name);
    QString GetDeviceName() const { return m_strName; }
    void SetDeviceId(QString id) { m_strId = id; }
    QString GetDeviceId() const { return m_strId; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void SetNeedPinCode(bool needPin);
    bool IsNeedPinCode() const { return m_bNeedPin; }
    bool IsCandidate() const { return m_bCandidate; }
    void RequestCoverImage();
    QImage GetCoverImage() const { return m_cover; }

signals:
    void signal_itemClick(QPoint pos);
    void signal_itemClose(QString id);

public slots:
    void slot_btnClickClose();
    void slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_strId;
    QString m_strName;
    QImage m_cover;
    bool m_bSelected = false;
    bool m_bNeedPin = false;
    bool m_bHovered = false;
    const bool m_bCandidate;

    // The form (ListWidgetItemShowDeviceGroup.ui).
    std::unique_ptr<Ui::CListWidgetItemShowDeviceGroup> ui;
};
