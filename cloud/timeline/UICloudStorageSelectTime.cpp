/*
 * Draws the cloud playback ruler's selection bar and its two floating time labels, and turns drags
 * on the bar into edge moves for the callback. The bar's background is a border image chosen by
 * mode. Each label is a separate translucent tool window; an event filter on its child canvas
 * paints a picture chosen by mode, edge and look, then the time text over it. The owner sets m_x
 * and m_width and calls UpdateGeometry, which sizes the bar, moves both labels in global
 * coordinates and shows them while the parent is visible. SetTimeRange fills the label text, and
 * hiding the bar hides the labels too.
 */
#include "cloud/timeline/UICloudStorageSelectTime.h"

#include "cloud/CloudResources.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "ui_UICloudStorageSelectTime.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const char kPictureFolder[] = ":/VQClient/Resources/CloudStorage/";

// Mode 0 picks the delete pictures; every other value, not only 1, picks the download ones.
QString ModeWord(int mode) { return mode == 0 ? QStringLiteral("delete") : QStringLiteral("download"); }

}  // namespace

// ---- the time labels ----

CUICloudStorageSelectTimeShow::CUICloudStorageSelectTimeShow(int mode, int edge, QWidget* parent)
    : CUIDlgPopupParentOwner(parent), m_mode(mode), m_edge(edge) {
    // A frameless tool window with a translucent background, so only the painted picture's own
    // pixels appear over the ruler.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    // a label never takes the focus from the page
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(kWidth, kHeight);
    // All drawing goes through this child: its paint events reach eventFilter below, which paints
    // onto it.
    m_canvas = new QWidget(this);
    m_canvas->setGeometry(0, 0, kWidth, kHeight);
    m_canvas->installEventFilter(this);
}

void CUICloudStorageSelectTimeShow::SetCentered(bool centered) {
    m_centered = centered;
    // Only a repaint is needed, because PicturePath is worked out anew on each paint.
    m_canvas->update();
}

void CUICloudStorageSelectTimeShow::SetTimeText(QString text) {
    m_text = text;
    m_canvas->update();
}

QString CUICloudStorageSelectTimeShow::PicturePath() const {
    // Centered wins over the edge, so a centered label uses the same picture on both edges;
    // otherwise edge 1 gets the left picture and any other edge the right one. For example, mode
    // 1, edge 2, not centered gives videoplay_cloudstorage_selecttime_download_right.png.
    const QString look = m_centered ? QStringLiteral("center") : (m_edge == 1 ? QStringLiteral("left") : QStringLiteral("right"));
    return QStringLiteral("%1videoplay_cloudstorage_selecttime_%2_%3.png").arg(kPictureFolder, ModeWord(m_mode), look);
}

bool CUICloudStorageSelectTimeShow::eventFilter(QObject* watched, QEvent* event) {
    // The paint event is not consumed: after drawing, it still goes on to the base filter.
    if (watched == m_canvas && event->type() == QEvent::Paint) {
        QPainter painter(m_canvas);
        painter.drawPixmap(0, 0, QPixmap(PicturePath()));
        painter.setPen(QColor(255, 255, 255, 255));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(9);
        painter.setFont(font);
        // The text box stops 2 px short of the 16 px bottom, so the centred text sits 1 px higher
        // (centre 7 instead of 8).
        painter.drawText(QRect(0, 0, m_canvas->width(), m_canvas->height() - 2), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    }
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}

// ---- the bar ----

CUICloudStorageSelectTime::CUICloudStorageSelectTime(int mode, IUICloudStorageSelectTimeCallBack* callback, QWidget* parent)
    : QWidget(parent), ui(new Ui::CUICloudStorageSelectTime), m_mode(mode), m_callback(callback) {
    InitCloudResources();
    ui->setupUi(this);
    m_x = 0;
    m_width = 0;
    // The border-image slices of 10 and 8 px keep the picture's corners at their size while only
    // the middle stretches as m_width changes.
    ui->widget_bk->setStyleSheet(
        QStringLiteral("QWidget#widget_bk { border-image: url(%1) 10 8 10 8; border-width: 10px 8px 10px 8px; }").arg(PicturePath()));
    // The labels are children of the bar, but as tool windows they are placed in global
    // coordinates.
    m_left = new CUICloudStorageSelectTimeShow(mode, 1, this);
    m_right = new CUICloudStorageSelectTimeShow(mode, 2, this);
}

CUICloudStorageSelectTime::~CUICloudStorageSelectTime() = default;

QString CUICloudStorageSelectTime::PicturePath() const {
    return QStringLiteral("%1videoplay_cloudstorage_selecttime_%2_bk.png").arg(kPictureFolder, ModeWord(m_mode));
}

void CUICloudStorageSelectTime::SetTimeRange(const QDateTime& start, const QDateTime& end) {
    // Only the time of day is shown, in 24-hour form, for example 13:05:09; the date is dropped.
    m_left->SetTimeText(start.toString(QStringLiteral("hh:mm:ss")));
    m_right->SetTimeText(end.toString(QStringLiteral("hh:mm:ss")));
}

void CUICloudStorageSelectTime::UpdateGeometry() {
    // The 12 matches the 12 px that GetBarSize adds to m_width, so m_width 100 gives a 112 px bar
    // at x m_x + 85, y 5, 52 px high.
    ui->widget_bk->setMinimumWidth(m_width + 12);
    setGeometry(QRect(GetBarPos(), GetBarSize()));
    const int barWidth = width();
    const QSize labelSize(CUICloudStorageSelectTimeShow::kWidth, CUICloudStorageSelectTimeShow::kHeight);
    // Wide means m_width of at least 35 (m_width + 6 > 40).
    const bool wide = IsWide();
    // narrow windows get their labels outside, pointing inwards
    const QPoint left = wide ? QPoint(-17, -16) : QPoint(-31, -16);
    const QPoint right = wide ? QPoint(barWidth - 21, -16) : QPoint(barWidth - 7, -16);
    // This runs after setGeometry, so mapToGlobal uses the bar's new place.
    m_left->setGeometry(QRect(mapToGlobal(left), labelSize));
    m_right->setGeometry(QRect(mapToGlobal(right), labelSize));
    m_left->SetCentered(wide);
    m_right->SetCentered(wide);
    // the labels are windows of their own: shown only while the ruler is on screen
    if (parentWidget() && parentWidget()->isVisible()) {
        m_left->show();
        m_right->show();
    }
}

void CUICloudStorageSelectTime::mousePressEvent(QMouseEvent* event) {
    // The half that was pressed picks the edge: with width 112, a press at x 55 gives 1 and a
    // press at x 56 gives 2.
    m_dragEdge = event->pos().x() < width() / 2 ? 1 : 2;
    m_lastPoint = event->globalPos();
}

void CUICloudStorageSelectTime::mouseMoveEvent(QMouseEvent* event) {
    // m_dragEdge is 0 until the first press; moves with no horizontal change are dropped.
    if (m_dragEdge == 0 || event->globalPos().x() == m_lastPoint.x()) return;
    // The delta is taken from the last reported point, which then advances, so the deltas sum to
    // the whole drag: moves at 100, 103, 101 send 3, then -2.
    const int delta = event->globalPos().x() - m_lastPoint.x();
    m_lastPoint = event->globalPos();
    // The bar does not move itself; the callback moves it and places it again.
    if (m_callback) m_callback->OnSelectTimeDrag(m_dragEdge, delta);
}

void CUICloudStorageSelectTime::hideEvent(QHideEvent* event) {
    // The labels are separate windows and would stay on screen if they were not hidden here.
    m_left->hide();
    m_right->hide();
    QWidget::hideEvent(event);
}
