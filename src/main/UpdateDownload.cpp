// The update check's download over QNetworkAccessManager, built as libkm_updatedownload.so.
#include "UpdateDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// m_reply marks the current download: ended() clears it, and both reply handlers ignore a reply
// that is no longer the current one.
class NetworkDownload final : public UpdateDownload
{
public:
    ~NetworkDownload() override
    {
        // Disconnected first, because abort() emits finished() at once and would run the caller's
        // onEnd from within the destructor.
        if (m_reply) {
            m_reply->disconnect();
            m_reply->abort(); // the manager deletes its replies
        }
    }

    void get(const QString &url, int transferTimeout,
             std::function<void(const QByteArray &)> onData,
             std::function<void(bool, int)> onEnd) override
    {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Accept", "*/*");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(transferTimeout);
        m_network.setCache(nullptr); // every check asks the server
        m_onData = std::move(onData);
        m_onEnd = std::move(onEnd);
        QNetworkReply *reply = m_network.get(request);
        m_reply = reply;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
            if (m_reply == reply)
                m_onData(reply->readAll());
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { ended(reply); });
    }

    void abort() override
    {
        if (m_reply)
            m_reply->abort(); // ends the reply: its end follows
    }

    bool busy() const override { return m_reply != nullptr; }

private:
    void ended(QNetworkReply *reply)
    {
        if (m_reply != reply)
            return;
        // Bytes not yet handed over by readyRead go out before the end call. m_onData is left in
        // place, since an abort() made inside it can lead here while it is still running.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty())
            m_onData(rest);
        // Without an HTTP answer the attribute is empty and toInt() gives 0; a 404 page gives ok
        // false with status 404.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        // Cleared before onEnd runs, so busy() is already false there and a new get() may begin;
        // the local keeps the running function alive if that get() replaces m_onEnd.
        m_reply = nullptr;
        const auto onEnd = std::move(m_onEnd);
        onEnd(ok, status);
    }

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::function<void(const QByteArray &)> m_onData;
    std::function<void(bool, int)> m_onEnd;
};

} // namespace

extern "C" Q_DECL_EXPORT UpdateDownload *km_createUpdateDownload()
{
    return new NetworkDownload;
}
