#pragma once
// What travels with a request through the transport, and who is told of its reply.
#include <QString>
#include <QVariant>

class QNetworkReply;

// Caller data of a request: seven slots in a fixed order. The transport never
// looks inside; each request decides what it keeps in which slot.
struct STRU_HTTP_REQUEST_PARAM {
    STRU_HTTP_REQUEST_PARAM() = default;
    STRU_HTTP_REQUEST_PARAM(const QVariant& v0, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                            const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant(),
                            const QVariant& v5 = QVariant(), const QVariant& v6 = QVariant())
        : var0(v0), var1(v1), var2(v2), var3(v3), var4(v4), var5(v5), var6(v6) {}

    QVariant var0, var1, var2, var3, var4, var5, var6;
};

// The handler of replies. A handler reads the reply only while HandleHttpReplay
// runs and neither deletes nor keeps it.
class IHttpReplay {
public:
    // The base writes "nobody deal" to Network.log and answers false.
    virtual bool HandleHttpReplay(QNetworkReply* reply, QString requestKey, bool isJson,
                                  const STRU_HTTP_REQUEST_PARAM& param);

protected:
    ~IHttpReplay() = default;
};
