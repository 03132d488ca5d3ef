/*
 * Downloads a URL into a file and returns only when the transfer has ended, using a local event
 * loop. The body is streamed into a side file and counted as it arrives. A single-shot timer
 * aborts the transfer on timeout, and exceeding the size limit or a failed write also aborts it.
 * After the loop, the error, the status and the announced length are checked. Only then is the
 * side file renamed to the target; otherwise it is deleted.
 */
#include "LanguageDownload.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <filesystem>

namespace zefrin {

bool DownloadFile(const QUrl& url, const QString& target, std::chrono::milliseconds timeout,
                  qint64 sizeLimit)
{
    const QString partial = target + QStringLiteral(".download");
    QFile file(partial);
    // Truncate clears whatever an earlier attempt left in the side file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Redirects are followed, except those from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);

    bool failed = false;
    qint64 received = 0;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Both a timeout and an overrun abort the reply. The abort makes it emit finished, which ends
    // the loop below.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        failed = true;
        reply->abort();
    });
    // Each chunk is written as it arrives, so the body is never held in memory. The running total
    // is checked before writing, so the first chunk past the limit is never written.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray data = reply->readAll();
        received += data.size();
        if (received > sizeLimit || file.write(data) != data.size()) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    // A reply that has already finished would never emit finished again, and the loop would then
    // never return.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    // Data still buffered when finished fired is written out under the same size and write checks.
    if (reply->isOpen()) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (received > sizeLimit || file.write(rest) != rest.size())
            failed = true;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A missing status, as from a non-HTTP URL, is accepted. A present Content-Length must equal
    // the byte count actually received.
    if (reply->error() != QNetworkReply::NoError || (status.isValid() && status.toInt() != 200) ||
        (announced.isValid() && announced.toLongLong() != received))
        failed = true;
    reply->deleteLater();

    if (!file.flush())
        failed = true;
    file.close();
    std::error_code error;
    if (!failed)
        std::filesystem::rename(partial.toStdString(), target.toStdString(), error);
    if (failed || error) {
        // On any failure the side file is removed, so neither name is left holding partial data.
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace zefrin
