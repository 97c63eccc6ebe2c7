#include "cloud_http.h"

#include "curl_api.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace kl::host::cloud {

namespace {

// Bodies held in memory (JSON answers, error pages) never grow beyond this.
constexpr qint64 kMaxMemoryBody = 32 * 1024 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

TransportError classify(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return TransportError::none;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return TransportError::connect;
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError::timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TransportError::tls;
    case CURLE_READ_ERROR:
        return TransportError::file;
    default:
        return TransportError::other;
    }
}

// A new, empty file beside target that no other transfer uses: two downloads of the same
// object (or to the same place) each write their own, so neither can overwrite or truncate
// the other's bytes half-way. Empty on failure.
QString makeTempFile(const QString& target) {
    QTemporaryFile file(target + QStringLiteral(".XXXXXX.download"));
    if (!file.open()) return {};
    file.setAutoRemove(false);
    return file.fileName();
}

// Puts the finished temporary file in place of target in one step, replacing what was there,
// so a reader sees the old whole file or the new whole file, never a mix.
bool replaceFile(const QString& from, const QString& to) {
#if defined(_WIN32)
    return MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()),
                       reinterpret_cast<LPCWSTR>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

QString encodeComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString urlForLog(const QString& url) {
    return QUrl(url)
        .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// ---- the worker ----

struct HttpWorker;

struct Job {
    HttpWorker* worker = nullptr;
    HttpRequest request;
    HttpClient::Done done;
    HttpClient::OnProgress progress;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Upload body, read part by part.
    qint64 uploadSize = 0;
    QList<qint64> partSizes;
    int part = 0;
    qint64 partOffset = 0;
    std::FILE* partFile = nullptr;
    bool readFailed = false;

    // Download into a file.
    QString tempPath;
    std::FILE* out = nullptr;
    bool writeFailed = false;
    bool tooLarge = false;

    std::chrono::steady_clock::time_point lastProgress{};
    qint64 lastProgressDone = -1;

    const CurlApi* api() const;

    ~Job() {
        if (partFile) std::fclose(partFile);
        if (out) std::fclose(out);
        if (!tempPath.isEmpty()) QFile::remove(tempPath);
        // Both are only ever set once the worker has its library.
        if (headers) api()->slist_free_all(headers);
        if (easy) api()->easy_cleanup(easy);
    }
};

struct HttpWorker {
    QObject* context = nullptr; // outlives the worker (see the header)
    std::mutex mutex;
    std::deque<std::unique_ptr<Job>> queue;
    HttpTimeouts timeouts; // guarded by mutex
    HttpTimeouts current;  // worker thread's copy
    bool stopping = false;
    // Cleared when the client goes, so answers already posted are dropped.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    // Set by the worker thread once it has opened libcurl (guarded by mutex until then; the
    // worker thread alone uses them afterwards, apart from the wake-up).
    const CurlApi* api = nullptr;
    CURLM* multi = nullptr;
    QString unavailable; // why requests cannot be sent, once opening libcurl failed
    std::vector<std::unique_ptr<Job>> running;
    // Started by the first request, so that the library is opened on that thread, off the
    // engine thread, and only by sessions that use the cloud.
    std::thread thread;

    void post(std::function<void()> fn) {
        QMetaObject::invokeMethod(
            context,
            [a = alive, fn = std::move(fn)] {
                if (a->load()) fn();
            },
            Qt::QueuedConnection);
    }

    void finishEarly(std::unique_ptr<Job> job, TransportError error, const QString& text) {
        job->response.error = error;
        job->response.errorText = text;
        post([done = std::move(job->done), r = job->response] {
            if (done) done(r);
        });
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
        auto* job = static_cast<Job*>(user);
        const size_t room = size * count;
        size_t filled = 0;
        const auto& parts = job->request.body;
        while (filled < room && job->part < parts.size()) {
            const BodyPart& p = parts[job->part];
            if (p.filePath.isEmpty()) {
                const qint64 left = p.bytes.size() - job->partOffset;
                const size_t n = size_t(std::min<qint64>(left, qint64(room - filled)));
                std::memcpy(buffer + filled, p.bytes.constData() + job->partOffset, n);
                filled += n;
                job->partOffset += n;
                if (job->partOffset >= p.bytes.size()) {
                    ++job->part;
                    job->partOffset = 0;
                }
                continue;
            }
            if (!job->partFile) {
                job->partFile = std::fopen(QFile::encodeName(p.filePath).constData(), "rb");
                if (!job->partFile) {
                    job->readFailed = true;
                    return CURL_READFUNC_ABORT;
                }
            }
            // Never more than the size announced: a file that grew meanwhile is cut there.
            const qint64 partLeft = job->partSizes[job->part] - job->partOffset;
            const size_t want = size_t(std::min<qint64>(partLeft, qint64(room - filled)));
            const size_t n = want ? std::fread(buffer + filled, 1, want, job->partFile) : 0;
            filled += n;
            job->partOffset += qint64(n);
            if (n == 0 || job->partOffset >= job->partSizes[job->part]) {
                if (n == 0 && want > 0) { // a read error, or the file shrank meanwhile
                    job->readFailed = true;
                    return CURL_READFUNC_ABORT;
                }
                std::fclose(job->partFile);
                job->partFile = nullptr;
                ++job->part;
                job->partOffset = 0;
            }
        }
        job->response.bytesSent += qint64(filled);
        return filled;
    }

    // curl rewinds the body when it sends the request again (a kept-alive connection that the
    // server had closed meanwhile).
    static int onSeek(void* user, curl_off_t offset, int origin) {
        auto* job = static_cast<Job*>(user);
        if (origin != SEEK_SET || offset < 0 || offset > job->uploadSize)
            return CURL_SEEKFUNC_CANTSEEK;
        if (job->partFile) {
            std::fclose(job->partFile);
            job->partFile = nullptr;
        }
        qint64 left = qint64(offset);
        job->part = 0;
        while (job->part < job->partSizes.size() && left >= job->partSizes[job->part]) {
            left -= job->partSizes[job->part];
            ++job->part;
        }
        job->partOffset = left;
        job->response.bytesSent = qint64(offset);
        if (job->part < job->request.body.size() && left > 0) {
            const BodyPart& p = job->request.body[job->part];
            if (!p.filePath.isEmpty()) {
                job->partFile = std::fopen(QFile::encodeName(p.filePath).constData(), "rb");
                if (!job->partFile || std::fseek(job->partFile, long(left), SEEK_SET) != 0)
                    return CURL_SEEKFUNC_FAIL;
            }
        }
        return CURL_SEEKFUNC_OK;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* job = static_cast<Job*>(user);
        const size_t len = size * count;
        long status = 0;
        job->api()->easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!job->request.downloadTo.isEmpty() && status >= 200 && status < 300) {
            if (!job->out) {
                job->tempPath = makeTempFile(job->request.downloadTo);
                job->out = job->tempPath.isEmpty()
                               ? nullptr
                               : std::fopen(QFile::encodeName(job->tempPath).constData(), "wb");
                if (!job->out) {
                    if (!job->tempPath.isEmpty()) QFile::remove(job->tempPath);
                    job->tempPath.clear();
                    job->writeFailed = true;
                    return 0;
                }
            }
            if (std::fwrite(data, 1, len, job->out) != len) {
                job->writeFailed = true;
                return 0;
            }
            job->response.bytesReceived += qint64(len);
            return len;
        }
        if (job->response.body.size() + qint64(len) > kMaxMemoryBody) {
            job->tooLarge = true;
            return 0;
        }
        job->response.body.append(data, qsizetype(len));
        job->response.bytesReceived += qint64(len);
        return len;
    }

    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow) {
        auto* job = static_cast<Job*>(user);
        if (!job->progress) return 0;
        const bool upload = job->request.downloadTo.isEmpty();
        const qint64 done = upload ? qint64(ulNow) : qint64(dlNow);
        qint64 total = upload ? qint64(ulTotal) : qint64(dlTotal);
        if (total <= 0) total = upload ? job->uploadSize : -1;
        const auto now = std::chrono::steady_clock::now();
        if (done == job->lastProgressDone || now - job->lastProgress < kProgressInterval) return 0;
        job->lastProgress = now;
        job->lastProgressDone = done;
        job->worker->post([p = job->progress, done, total] { p(done, total); });
        return 0;
    }

    bool start(std::unique_ptr<Job> job) {
        const HttpRequest& req = job->request;
        CURL* e = api->easy_init();
        if (!e) {
            finishEarly(std::move(job), TransportError::other, QStringLiteral("curl init failed"));
            return false;
        }
        job->easy = e;
        const QByteArray url = req.url.toUtf8();
        api->easy_setopt(e, CURLOPT_URL, url.constData());
        api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        api->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        api->easy_setopt(e, CURLOPT_ERRORBUFFER, job->errorBuffer);
        api->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        api->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(current.connectMs));
        if (req.transfer) {
            api->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            api->easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(std::max(1, current.stallSeconds)));
        } else {
            api->easy_setopt(e, CURLOPT_TIMEOUT_MS, long(current.totalMs));
        }
        // The local cloud is never reached through a proxy from the environment.
        if (isLoopbackHost(QUrl(req.url).host())) api->easy_setopt(e, CURLOPT_NOPROXY, "*");

        job->headers = api->slist_append(job->headers, "Expect:");
        for (const auto& [name, value] : req.headers) {
            const QByteArray line = name + ": " + value;
            job->headers = api->slist_append(job->headers, line.constData());
        }
        api->easy_setopt(e, CURLOPT_HTTPHEADER, job->headers);

        if (!req.body.isEmpty()) {
            for (const auto& p : req.body) {
                if (p.filePath.isEmpty()) {
                    job->uploadSize += p.bytes.size();
                    job->partSizes.append(p.bytes.size());
                    continue;
                }
                const QFileInfo info(p.filePath);
                if (!info.isFile() || !info.isReadable()) {
                    finishEarly(std::move(job), TransportError::file,
                                QStringLiteral("the file to send cannot be read"));
                    return false;
                }
                job->uploadSize += info.size();
                job->partSizes.append(info.size());
            }
            api->easy_setopt(e, CURLOPT_POST, 1L);
            api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job->uploadSize));
            api->easy_setopt(e, CURLOPT_READFUNCTION, &HttpWorker::onRead);
            api->easy_setopt(e, CURLOPT_READDATA, job.get());
            api->easy_setopt(e, CURLOPT_SEEKFUNCTION, &HttpWorker::onSeek);
            api->easy_setopt(e, CURLOPT_SEEKDATA, job.get());
            if (req.method != "POST")
                api->easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.constData());
        } else if (req.method == "GET") {
            api->easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (req.method == "HEAD") {
            api->easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            api->easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.constData());
        }
        api->easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpWorker::onWrite);
        api->easy_setopt(e, CURLOPT_WRITEDATA, job.get());
        if (job->progress) {
            api->easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
            api->easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpWorker::onProgress);
            api->easy_setopt(e, CURLOPT_XFERINFODATA, job.get());
        }
        api->easy_setopt(e, CURLOPT_PRIVATE, job.get());
        if (api->multi_add_handle(multi, e) != CURLM_OK) {
            finishEarly(std::move(job), TransportError::other,
                        QStringLiteral("the request could not be started"));
            return false;
        }
        running.push_back(std::move(job));
        return true;
    }

    void finish(CURL* easy, CURLcode code) {
        api->multi_remove_handle(multi, easy);
        auto it = std::find_if(running.begin(), running.end(),
                               [easy](const auto& j) { return j->easy == easy; });
        if (it == running.end()) return;
        std::unique_ptr<Job> job = std::move(*it);
        running.erase(it);
        HttpResponse& r = job->response;
        api->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        curl_off_t cl = -1;
        if (api->easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK)
            r.contentLength = qint64(cl);
        r.error = classify(code);
        if (job->tooLarge) r.error = TransportError::tooLarge;
        if (job->readFailed || job->writeFailed) r.error = TransportError::file;
        if (r.error != TransportError::none) {
            r.errorText = job->errorBuffer[0] ? QString::fromUtf8(job->errorBuffer)
                                              : QString::fromUtf8(api->easy_strerror(code));
        }
        if (job->out) {
            const bool closed = std::fclose(job->out) == 0;
            job->out = nullptr;
            if (!closed && r.error == TransportError::none) r.error = TransportError::file;
        }
        if (!job->request.downloadTo.isEmpty() && r.ok()) {
            // An empty object still gives an (empty) file.
            if (job->tempPath.isEmpty()) job->tempPath = makeTempFile(job->request.downloadTo);
            if (!job->tempPath.isEmpty() && replaceFile(job->tempPath, job->request.downloadTo)) {
                job->tempPath.clear();
            } else {
                r.error = TransportError::file;
                r.errorText = QStringLiteral("the downloaded file could not be put in place");
            }
        }
        if (job->progress && r.ok()) {
            // The last report always shows the whole transfer.
            const qint64 done = job->request.downloadTo.isEmpty() ? r.bytesSent : r.bytesReceived;
            const qint64 total = job->request.downloadTo.isEmpty()
                                     ? job->uploadSize
                                     : std::max(done, r.contentLength);
            post([p = job->progress, done, total] { p(done, total); });
        }
        post([done = std::move(job->done), resp = r] {
            if (done) done(resp);
        });
    }

    void run() {
        QString why;
        const CurlApi* opened = curlApi(&why);
        CURLM* made = opened ? opened->multi_init() : nullptr;
        {
            std::lock_guard lock(mutex);
            api = opened;
            multi = made;
            if (!made) {
                unavailable =
                    why.isEmpty() ? QStringLiteral("the HTTP transport could not start") : why;
                for (auto& j : queue)
                    finishEarly(std::move(j), TransportError::other, unavailable);
                queue.clear();
                return;
            }
        }
        while (true) {
            std::deque<std::unique_ptr<Job>> incoming;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                incoming.swap(queue);
                current = timeouts;
            }
            for (auto& j : incoming)
                start(std::move(j));
            int stillRunning = 0;
            api->multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* msg = api->multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            api->multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& j : running)
            api->multi_remove_handle(multi, j->easy);
        running.clear();
    }
};

const CurlApi* Job::api() const {
    return worker->api;
}

HttpClient::HttpClient(QObject* context) : _worker(std::make_shared<HttpWorker>()) {
    _worker->context = context;
}

HttpClient::~HttpClient() {
    _worker->alive->store(false);
    {
        std::lock_guard lock(_worker->mutex);
        _worker->stopping = true;
        _worker->queue.clear();
        if (_worker->multi) _worker->api->multi_wakeup(_worker->multi);
    }
    if (_worker->thread.joinable()) _worker->thread.join();
    if (_worker->multi) _worker->api->multi_cleanup(_worker->multi);
}

void HttpClient::send(HttpRequest request, Done done, OnProgress progress) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    job->progress = std::move(progress);
    job->worker = _worker.get();
    if (!isAllowedUrl(job->request.url)) {
        _worker->finishEarly(std::move(job), TransportError::refusedUrl,
                             QStringLiteral("only https, or http to the loopback, is allowed"));
        return;
    }
    std::lock_guard lock(_worker->mutex);
    if (_worker->stopping) return;
    if (!_worker->unavailable.isEmpty()) {
        _worker->finishEarly(std::move(job), TransportError::other, _worker->unavailable);
        return;
    }
    _worker->queue.push_back(std::move(job));
    if (!_worker->thread.joinable())
        _worker->thread = std::thread([w = _worker.get()] { w->run(); });
    else if (_worker->multi)
        _worker->api->multi_wakeup(_worker->multi);
}

void HttpClient::setTimeouts(const HttpTimeouts& timeouts) {
    std::lock_guard lock(_worker->mutex);
    _worker->timeouts = timeouts;
}

HttpTimeouts HttpClient::timeouts() const {
    std::lock_guard lock(_worker->mutex);
    return _worker->timeouts;
}

} // namespace kl::host::cloud
