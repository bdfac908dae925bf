/*
 * Shows one camera's cloud pictures for a single day and lets the user pick one to play. The
 * viewer asks the cloud image logic either to update the totals or to query a day's list, and
 * shows the loading page until the answer reaches OnCloudImageUpdateResult or FillImageGrid.
 * FillImageGrid lays out tiles in a graphics scene under day-part labels. Each tile listens to the
 * logic's load-result signal, requests its own picture the first time it paints, and emits its
 * time when clicked. The viewer passes that time on through signal_closeMe; 0 means closed without
 * a choice. ShowCalendar opens a calendar overlay that reports back through slot_clickOneDay. The
 * stacked widget's current page decides which date buttons are enabled.
 */
#include "cloud/pictures/UICloudStorageImageShow.h"

#include "cloud/CloudResources.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "ui_UICloudStorageImageShow.h"
#include "ui_UICloudStorageImageShowSelectValidDate.h"

#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

// Reaches the image logic through the HTTP logic interface and gives null when either is missing;
// every caller then skips its request.
ILogicCloudStorageImage* Logic() {
    auto* http = QueryInterface<ILogicCameraShowCloudStorageHttp>(GetInterfaceMgr());
    return http ? http->GetCloudStorageImage() : nullptr;
}

struct DayPart {
    const char* name;
    int startHour;
    int endHour;  // 24: the next midnight
};

// The index is the order used in the grid, evening first. The names are only marked for
// translation here and go through tr where the labels are made.
const DayPart kParts[CUICloudStorageImageShow::PartCount] = {
    {QT_TRANSLATE_NOOP("CUICloudStorageImageShow", "Evening"), 18, 24},
    {QT_TRANSLATE_NOOP("CUICloudStorageImageShow", "Afternoon"), 12, 18},
    {QT_TRANSLATE_NOOP("CUICloudStorageImageShow", "Morning"), 6, 12},
    {QT_TRANSLATE_NOOP("CUICloudStorageImageShow", "Early morning"), 0, 6},
};

// Hour 24 is mapped to midnight of the next day because QTime(24, 0) is invalid, so Evening ends
// exactly where the next day begins. Both use local time.
qint64 HourOn(const QDate& day, int hour) {
    return hour >= 24 ? QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch()
                      : QDateTime(day, QTime(hour, 0)).toSecsSinceEpoch();
}

// {18, 24} gives "18:00-24:00"; the end is written as a literal because QTime cannot show 24:00.
QString RangeText(const DayPart& part) {
    return QStringLiteral("%1-%2")
        .arg(QTime(part.startHour, 0).toString(QStringLiteral("hh:mm")),
             part.endHour >= 24 ? QStringLiteral("24:00") : QTime(part.endHour, 0).toString(QStringLiteral("hh:mm")));
}

// Signature string in the old SLOT form: the leading "1" is the code Qt's SLOT macro puts before
// slot names.
const char kTileSlot[] = "1slot_loadCloudImageResult(QString,int,QImage)";

}  // namespace

// ---- tile ----

CUICloudStorageImageShowItemImage::CUICloudStorageImageShowItemImage(const STRU_CLOUDIMAGE_INFO& info,
                                                                     QGraphicsItem* parent)
    : QGraphicsObject(parent), m_info(info) {
    // Connects on construction and disconnects in the destructor (true/false), so every living
    // tile receives every load result and filters by URL in the slot.
    if (ILogicCloudStorageImage* logic = Logic())
        logic->ConnectLoadCloudImgResult(this, QString::fromLatin1(kTileSlot), true);
    setCursor(Qt::PointingHandCursor);
}

CUICloudStorageImageShowItemImage::~CUICloudStorageImageShowItemImage() {
    if (ILogicCloudStorageImage* logic = Logic())
        logic->ConnectLoadCloudImgResult(this, QString::fromLatin1(kTileSlot), false);
}

QRectF CUICloudStorageImageShowItemImage::boundingRect() const {
    return QRectF(0, 0, CUICloudStorageImageShow::TileWidth, CUICloudStorageImageShow::TileHeight);
}

void CUICloudStorageImageShowItemImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF rect = boundingRect();
    if (!m_image.isNull()) {
        painter->drawImage(rect, m_image);
        return;
    }
    // Requests the picture only once; StateRequested stops each repaint from asking again. With an
    // empty URL or no logic, the state stays unrequested, so a later paint can retry.
    if (m_iLoadState == StateNotRequested && !m_info.imageUrl.isEmpty()) {
        if (ILogicCloudStorageImage* logic = Logic()) {
            m_iLoadState = StateRequested;
            logic->LoadCloudImage(m_info.imageUrl, m_info.image_pwd, m_info.imageExpire);
        }
    }
    // Draws a placeholder until a picture is held. This includes failed answers, which leave
    // m_image null.
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr())) {
        const QImage placeholder = frames->MakeFrameImage(3);
        if (!placeholder.isNull()) painter->drawImage(rect, placeholder);
    }
}

void CUICloudStorageImageShowItemImage::slot_loadCloudImageResult(QString astrImgUrl, int aiResult, QImage aoImg) {
    // Results for other tiles' URLs are ignored; tiles sharing a URL all take the same answer.
    if (astrImgUrl != m_info.imageUrl) return;
    // A non-zero result clears the picture. Because the state is now answered, the placeholder
    // stays and no new request is made.
    m_image = aiResult == 0 ? aoImg : QImage();
    m_iLoadState = StateAnswered;
    update();
}

void CUICloudStorageImageShowItemImage::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Accepting keeps the press from reaching items or the view beneath.
    event->accept();
    emit signal_btnClickItem(m_info.time);
}

// ---- part label ----

CUICloudStorageImageShowItemTime::CUICloudStorageImageShowItemTime(const QString& name, const QString& range,
                                                                   QGraphicsItem* parent)
    : QGraphicsObject(parent), m_strName(name), m_strRange(range) {}

QRectF CUICloudStorageImageShowItemTime::boundingRect() const {
    // Fixed 300-pixel width, wide enough for the name and the range.
    return QRectF(0, 0, 300, CUICloudStorageImageShow::LabelHeight);
}

void CUICloudStorageImageShowItemTime::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(13);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(QColor(89, 89, 89));
    // The range is drawn 10 px after the 13-point name's width, at 10 points. Both are
    // bottom-aligned in the label height.
    const int nameWidth = QFontMetrics(font).horizontalAdvance(m_strName);
    painter->drawText(QRectF(0, 0, nameWidth, qreal(CUICloudStorageImageShow::LabelHeight)), Qt::AlignLeft | Qt::AlignBottom, m_strName);
    font.setPointSize(10);
    painter->setFont(font);
    painter->drawText(QRectF(nameWidth + 10, 0, 100, qreal(CUICloudStorageImageShow::LabelHeight)), Qt::AlignLeft | Qt::AlignBottom, m_strRange);
}

// ---- calendar overlay ----

CUICloudStorageImageShowSelectValidDate::CUICloudStorageImageShowSelectValidDate(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::CUICloudStorageImageShowSelectValidDate>()) {
    ui->setupUi(this);
}

CUICloudStorageImageShowSelectValidDate::~CUICloudStorageImageShowSelectValidDate() = default;

CUICalendarSelectValidDate* CUICloudStorageImageShowSelectValidDate::Calendar() const { return ui->widget_calendar; }

void CUICloudStorageImageShowSelectValidDate::paintEvent(QPaintEvent*) {
    // the style sheet's dimmed background
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CUICloudStorageImageShowSelectValidDate::mousePressEvent(QMouseEvent* event) {
    // A click on the overlay's own area emits a null date, which slot_clickOneDay treats as
    // cancel.
    event->accept();
    emit signal_closeMe(QDate());
}

// ---- viewer ----

CUICloudStorageImageShow::CUICloudStorageImageShow(QString deviceId, QString pinCode, QDate firstDay, QDate lastDay,
                                                   QDate showDay, QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::CUICloudStorageImageShow>()),
      m_strDeviceId(deviceId),
      m_strPinCode(pinCode),
      m_firstDay(firstDay),
      m_lastDay(lastDay),
      m_shownDay(showDay) {
    InitCloudResources();  // the day arrows
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The viewer deletes itself once closed, and the scene and overlay go with it as children.
    setAttribute(Qt::WA_DeleteOnClose);
    // modal over the main window's content: the main window can still be closed meanwhile
    SetModalOverWindowContent();
    ui->widget_main->setAttribute(Qt::WA_StyledBackground);
    ui->widget_line->setAttribute(Qt::WA_StyledBackground);

    m_pScene = new QGraphicsScene(this);
    m_pView = ui->graphicsView;
    m_pView->setScene(m_pScene);

    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICloudStorageImageShow::slot_btnClickClose);
    connect(ui->pushButton_preData, &QPushButton::clicked, this, &CUICloudStorageImageShow::slot_btnClickPreDate);
    connect(ui->pushButton_selectDate, &QPushButton::clicked, this,
            &CUICloudStorageImageShow::slot_btnClickSelectDate);
    connect(ui->pushButton_nextDate, &QPushButton::clicked, this, &CUICloudStorageImageShow::slot_btnClickNextDate);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &CUICloudStorageImageShow::slot_stackedCurrentChanged);

    // The first load is a totals update from the first day to the shown day, not a plain list
    // query. Because the loading page is now current, ApplyDateButtons disables all date buttons.
    LoadShownDay(true);
    ApplyDateButtons();
}

CUICloudStorageImageShow::~CUICloudStorageImageShow() {
    // the tiles leave the logic's result signal before the viewer goes
    m_pScene->clear();
}

// Returns the part whose [start, end) second range on that day holds the time, e.g. 07:30 gives 2
// (Morning). Times outside the day give -1, and FillImageGrid drops them.
int CUICloudStorageImageShow::DayPartOf(const QDate& day, uint time) {
    for (int part = 0; part < PartCount; ++part) {
        const qint64 start = HourOn(day, kParts[part].startHour);
        const qint64 end = HourOn(day, kParts[part].endHour);
        if (start <= qint64(time) && qint64(time) < end) return part;
    }
    return -1;
}

void CUICloudStorageImageShow::LoadShownDay(bool update) {
    // The loading page comes first. If there is no logic, no answer arrives and the page stays on
    // loading.
    ui->stackedWidget->setCurrentWidget(ui->page_loading);
    if (ILogicCloudStorageImage* logic = Logic()) {
        if (update)
            logic->UpdateCloudImageTotal(m_strDeviceId, m_strPinCode, m_firstDay, m_shownDay);
        else
            logic->QueryCloudImageList(m_strDeviceId, m_shownDay);
    }
    ui->pushButton_selectDate->setText(m_shownDay.toString(QStringLiteral("MM-dd")));
}

void CUICloudStorageImageShow::ApplyDateButtons() {
    // slot_stackedCurrentChanged reruns this on every page change, so the buttons follow the
    // loading, fail, empty and content pages.
    if (ui->stackedWidget->currentWidget() == ui->page_loading) {
        ui->pushButton_preData->setEnabled(false);
        ui->pushButton_selectDate->setEnabled(false);
        ui->pushButton_nextDate->setEnabled(false);
        return;
    }
    ui->pushButton_selectDate->setEnabled(true);
    // The arrows stop at the range ends: previous is off on the first day, next is off on the
    // last.
    ui->pushButton_preData->setEnabled(m_shownDay > m_firstDay);
    ui->pushButton_nextDate->setEnabled(m_shownDay < m_lastDay);
}

void CUICloudStorageImageShow::OnCloudImageUpdateResult(QString deviceId, QString, int failed, QDate day) {
    // A result for another device or day starts this viewer's own update. A successful match then
    // queries the day's list, and a failure shows the fail page.
    if (deviceId != m_strDeviceId || day != m_shownDay) {
        // an earlier viewer's update: now run this viewer's own
        LoadShownDay(true);
    } else if (failed == 0) {
        if (ILogicCloudStorageImage* logic = Logic()) logic->QueryCloudImageList(m_strDeviceId, m_shownDay);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->page_loadfail);
    }
}

// Parts come from the day argument, not from m_shownDay. A new label starts whenever a tile's part
// differs from the previous tile's, so a list out of part order repeats labels.
void CUICloudStorageImageShow::FillImageGrid(QString, QDate day, typeCloudImageInfoDatabase list) {
    ui->stackedWidget->setCurrentWidget(list.isEmpty() ? ui->page_empty : ui->page_content);
    m_pScene->clear();
    qreal x = 0, y = 0;
    int count = 0;
    int current = -1;
    for (const STRU_CLOUDIMAGE_INFO& info : list) {
        const int part = DayPartOf(day, info.time);
        if (part < 0) continue;
        if (part != current) {
            current = part;
            // With a row length of 4, two tiles leave count at 2, so y drops one tile height plus
            // 10 before the label. A full row has already moved y down.
            if (count % RowLength != 0) y += TileHeight + 10;  // below an unfinished row
            auto* label = new CUICloudStorageImageShowItemTime(tr(kParts[part].name), RangeText(kParts[part]));
            m_pScene->addItem(label);
            label->setPos(0, y);
            count = 0;
            x = 0;
            // The label height is added and truncated to whole pixels, then a 5 px gap comes
            // before the tiles.
            y = int(y + LabelHeight);
            y += 5;
        }
        auto* tile = new CUICloudStorageImageShowItemImage(info);
        m_pScene->addItem(tile);
        tile->setPos(x, y);
        tile->setToolTip(QDateTime::fromSecsSinceEpoch(info.time).toString(QStringLiteral("hh:mm:ss")));
        connect(tile, &CUICloudStorageImageShowItemImage::signal_btnClickItem, this,
                &CUICloudStorageImageShow::slot_itembtnClick);
        ++count;
        // The column count resets only at a label, so rows keep filling across the same part.
        if (count % RowLength == 0) {
            y += TileHeight + TileGap;
            x = 0;
        } else {
            x += TileWidth + TileGap;
        }
    }
    // Only an unfinished row still needs its tile height; a full row already moved y past it. An
    // empty list gives height 0 on the empty page.
    const qreal height = y + (count % RowLength != 0 ? TileHeight : 0);
    m_pScene->setSceneRect(0, 0, SceneWidth, height);
    // Scrolls back to the top-left corner after each refill.
    m_pView->ensureVisible(0, 0, 1, 1, 50, 50);
}

void CUICloudStorageImageShow::ShowCalendar(QString, QList<QDate> days) {
    // Any open overlay is replaced, so at most one exists.
    if (m_pSelectDate) delete m_pSelectDate.data();
    MoveWidgetIntoScreen(this);
    auto* overlay = new CUICloudStorageImageShowSelectValidDate(ui->widget_main);
    // The overlay covers all of widget_main, so its dimmed background takes clicks outside the
    // calendar.
    overlay->setGeometry(0, 0, ui->widget_main->width(), ui->widget_main->height());
    CUICalendarSelectValidDate* calendar = overlay->Calendar();
    calendar->SetCalendarType(CUICalendarSelectValidDate::TypeCloudStorage);
    calendar->SetDateRange(m_firstDay, m_lastDay);
    CUICalendarSelectValidDate::DayMap valid;
    // Only the listed days are marked valid, each with the value 1.
    for (const QDate& day : days) valid.insert(day, 1);
    calendar->SetValidDates(valid, m_shownDay);
    connect(calendar, &CUICalendarSelectValidDate::signal_clickOneDay, this,
            &CUICloudStorageImageShow::slot_clickOneDay);
    // A day click and a cancel both end in slot_clickOneDay, which removes the overlay.
    connect(overlay, &CUICloudStorageImageShowSelectValidDate::signal_closeMe, this,
            &CUICloudStorageImageShow::slot_clickOneDay);
    m_pSelectDate = overlay;
    overlay->show();
    overlay->raise();
}

bool CUICloudStorageImageShow::IsPointOnControl(const QPoint& point) {
    // Points over the close button, the pages and the date buttons count as on a control.
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->stackedWidget, ui->pushButton_preData,
                                  ui->pushButton_selectDate, ui->pushButton_nextDate});
}

void CUICloudStorageImageShow::slot_btnClickClose() { emit signal_closeMe(0); }

// No range check is made here; the button is disabled at the first day. A day change queries the
// list without updating the totals.
void CUICloudStorageImageShow::slot_btnClickPreDate() {
    m_shownDay = m_shownDay.addDays(-1);
    LoadShownDay(false);
    ApplyDateButtons();
}

void CUICloudStorageImageShow::slot_btnClickNextDate() {
    m_shownDay = m_shownDay.addDays(1);
    LoadShownDay(false);
    ApplyDateButtons();
}

void CUICloudStorageImageShow::slot_btnClickSelectDate() {
    if (ILogicCloudStorageImage* logic = Logic()) logic->QueryCloudImageDates(m_strDeviceId);
}

void CUICloudStorageImageShow::slot_stackedCurrentChanged(int) { ApplyDateButtons(); }

void CUICloudStorageImageShow::slot_itembtnClick(uint auiTime) { emit signal_closeMe(auiTime); }

void CUICloudStorageImageShow::slot_clickOneDay(QDate aoDate) {
    // the overlay sent this signal: it goes once the signal has returned
    if (m_pSelectDate) {
        m_pSelectDate->hide();
        m_pSelectDate->deleteLater();
        m_pSelectDate = nullptr;
    }
    // A null date is a cancel and keeps the current day and grid.
    if (aoDate.isNull()) return;
    m_shownDay = aoDate;
    LoadShownDay(false);
    ApplyDateButtons();
}
