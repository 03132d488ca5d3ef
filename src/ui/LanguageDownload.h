// Fetching a language file over HTTP(S) with QNetworkAccessManager. The caller waits: the
// transfer runs in a local event loop, so the window keeps painting meanwhile.
#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace zefrin {

// Fetches `url` into the file `target`. What arrives is written to `target` + ".download" and
// renamed to `target` only once the whole body is there, so a failure never leaves a partial
// file under the real name, nor the ".download" one. Fails (false) on a transfer error, an HTTP
// status other than 200, a body shorter than the size the server announced or longer than
// `sizeLimit`, no complete answer within `timeout`, or a file that cannot be written.
bool DownloadFile(const QUrl& url, const QString& target, std::chrono::milliseconds timeout,
                  qint64 sizeLimit);

} // namespace zefrin
