#pragma once
// The picture of an advertising surface: the ready advertisement of one position, read from its
// image file or, failing that, from the bytes it carries, still or animated (a GIF plays at its
// own frame delays). A load that finds nothing to show drops the position's advertisement from
// both advertising stores. GUI thread only.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class QMovie;

class CADPicture : public QObject {
    Q_OBJECT
public:
    explicit CADPicture(int position, QObject* parent = nullptr);
    ~CADPicture() override;

    // Loads the position's ready advertisement; true when a picture is ready to show.
    bool Load();
    // Stops the animation and drops the picture (size 0 x 0).
    void Clear();

    int Position() const { return m_position; }
    QString Link() const { return m_strLink; }
    QSize Size() const { return m_size; }
    bool IsLoaded() const { return m_pMovie != nullptr; }
    bool IsAnimated() const { return m_nFrameTimer != 0; }
    int CurrentFrame() const;
    QImage CurrentImage() const;

signals:
    // The next frame of an animation is current: the owner repaints.
    void signal_frameChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool Fail();

    const int m_position;
    QString m_strLink;
    QMovie* m_pMovie = nullptr;
    QByteArray m_bytes;  // what a movie built from memory reads
    QBuffer m_buffer;
    QSize m_size;
    int m_nFrameTimer = 0;
};
