#pragma once
// Stands in for the user's browser while it lives: every address the client hands to
// QDesktopServices::openUrl with one of the given schemes is kept instead of opened.
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace omdtest {

class BrowserCatcher : public QObject {
    Q_OBJECT
public:
    explicit BrowserCatcher(const QStringList& schemes = {"http", "https", "file", "javascript"});
    ~BrowserCatcher() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QStringList m_schemes;
};

}  // namespace omdtest
