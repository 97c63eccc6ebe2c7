#include "support/local_cloud.h"

#include <curl/curl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#ifndef KL_SOURCE_DIR
#error "KL_SOURCE_DIR must name the source tree"
#endif
#ifndef KL_NODE_EXECUTABLE
#define KL_NODE_EXECUTABLE ""
#endif

namespace kltest {

QJsonObject HttpResult::json() const {
    return QJsonDocument::fromJson(body).object();
}

namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

QByteArray jsonText(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

LocalCloud::LocalCloud() : LocalCloud(Options{}) {}
LocalCloud::LocalCloud(Options options) : _options(std::move(options)) {}
LocalCloud::~LocalCloud() {
    stop();
}

QString LocalCloud::sourceDir() {
    return QStringLiteral(KL_SOURCE_DIR);
}

QString LocalCloud::nodeExecutable() {
    const QString configured = QStringLiteral(KL_NODE_EXECUTABLE);
    if (!configured.isEmpty() && QFileInfo(configured).isExecutable()) return configured;
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

qint64 LocalCloud::processId() const {
    return _process ? _process->processId() : 0;
}

bool LocalCloud::running() const {
    return _process && _process->state() != QProcess::NotRunning;
}

bool LocalCloud::start() {
    stop();
    _error.clear();
    _stderr.clear();
    const QString node = nodeExecutable();
    if (node.isEmpty()) {
        _error = "node was not found (scripts/deps.sh installs it)";
        return false;
    }
    const QString dir = sourceDir() + "/tools/local-cloud";
    if (!QFileInfo::exists(dir + "/node_modules/graphql") ||
        !QFileInfo::exists(dir + "/node_modules/sql.js")) {
        _error = "the local cloud's packages are missing: run scripts/local_cloud.sh install";
        return false;
    }
    if (!_tmp.isValid()) {
        _error = "no temporary folder";
        return false;
    }
    const QString portFile = _tmp.filePath("port.json");
    QFile::remove(portFile);

    QStringList args{dir + "/server.js", "--port", "0", "--port-file", portFile, "--quiet"};
    if (!_options.dataDir.isEmpty()) args << "--data" << _options.dataDir;
    if (!_options.deleteGuardWord.isEmpty())
        args << "--delete-guard-word" << _options.deleteGuardWord;

    _process = std::make_unique<QProcess>();
    _process->setProgram(node);
    _process->setArguments(args);
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->setStandardOutputFile(QProcess::nullDevice());
    _process->start();
    if (!_process->waitForStarted(5000)) {
        _error = "node did not start: " + _process->errorString();
        _process.reset();
        return false;
    }

    QElapsedTimer t;
    t.start();
    while (t.elapsed() < _options.startTimeoutMs) {
        QFile f(portFile);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            _port = o.value("port").toInt();
            _baseUrl = o.value("baseUrl").toString();
            if (_port > 0 && !_baseUrl.isEmpty()) return true;
        }
        if (_process->state() == QProcess::NotRunning) {
            _error = "the local cloud stopped while starting: " + serverLog();
            _process.reset();
            return false;
        }
        _process->waitForReadyRead(20);
        _stderr += _process->readAllStandardError();
    }
    _error = "the local cloud did not write its port file in time: " + serverLog();
    stop();
    return false;
}

QString LocalCloud::serverLog() {
    if (_process) _stderr += _process->readAllStandardError();
    return QString::fromUtf8(_stderr);
}

void LocalCloud::stop() {
    if (!_process) return;
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) {
            _process->kill();
            _process->waitForFinished(2000);
        }
    }
    _process.reset();
    _baseUrl.clear();
    _port = 0;
}

HttpResult LocalCloud::call(const QString& method, const QString& path, const QByteArray& body,
                            const QByteArray& bearer) const {
    HttpResult r;
    if (_baseUrl.isEmpty()) {
        r.error = "the local cloud is not running";
        return r;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "curl_easy_init failed";
        return r;
    }
    const QByteArray url = (_baseUrl + path).toUtf8();
    const QByteArray verb = method.toUtf8();
    struct curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    QByteArray auth;
    if (!bearer.isEmpty()) {
        auth = "Authorization: Bearer " + bearer;
        headers = curl_slist_append(headers, auth.constData());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int>(status);
    } else {
        r.error = QString::fromUtf8(curl_easy_strerror(rc));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

bool LocalCloud::reset() const {
    return admin("POST", "/__admin/reset", "{}").status == 200;
}

bool LocalCloud::failNext(const QString& pathPrefix, int status, int count) const {
    return admin("POST", "/__admin/fault",
                 jsonText({{"path", pathPrefix},
                           {"status", status},
                           {"count", count},
                           {"action", "status"}}))
               .status == 200;
}

bool LocalCloud::delayNext(const QString& pathPrefix, int ms, int count) const {
    return admin(
               "POST", "/__admin/fault",
               jsonText(
                   {{"path", pathPrefix}, {"delayMs", ms}, {"count", count}, {"action", "delay"}}))
               .status == 200;
}

bool LocalCloud::malformNext(const QString& pathPrefix, int count) const {
    return admin("POST", "/__admin/fault",
                 jsonText({{"path", pathPrefix}, {"count", count}, {"action", "malformed"}}))
               .status == 200;
}

bool LocalCloud::hangNext(const QString& pathPrefix, int count) const {
    return admin("POST", "/__admin/fault",
                 jsonText({{"path", pathPrefix}, {"count", count}, {"action", "hang"}}))
               .status == 200;
}

bool LocalCloud::closeNext(const QString& pathPrefix, int count) const {
    return admin("POST", "/__admin/fault",
                 jsonText({{"path", pathPrefix}, {"count", count}, {"action", "close"}}))
               .status == 200;
}

bool LocalCloud::redirectNext(const QString& pathPrefix, const QString& location, int count) const {
    return admin("POST", "/__admin/fault",
                 jsonText({{"path", pathPrefix},
                           {"count", count},
                           {"action", "redirect"},
                           {"location", location}}))
               .status == 200;
}

bool LocalCloud::expireTokens(const QString& uid) const {
    QJsonObject o;
    if (!uid.isEmpty()) o.insert("uid", uid);
    return admin("POST", "/__admin/expire-tokens", jsonText(o)).status == 200;
}

QJsonObject LocalCloud::signUp(const QString& email, const QString& password,
                               bool withClaims) const {
    const HttpResult up =
        call("POST", "/identitytoolkit/v1/accounts:signUp?key=local",
             jsonText({{"email", email}, {"password", password}, {"returnSecureToken", true}}));
    if (up.status != 200) return {};
    QJsonObject user = up.json();
    if (!withClaims) return user;
    const QString uid = user.value("localId").toString();
    const HttpResult claims =
        call("POST", "/functions/registerUserClaims", jsonText({{"data", uid}}),
             user.value("idToken").toString().toUtf8());
    if (claims.status != 200) return {};
    const HttpResult fresh =
        call("POST", "/securetoken/v1/token?key=local",
             jsonText({{"grant_type", "refresh_token"},
                       {"refresh_token", user.value("refreshToken").toString()}}));
    if (fresh.status != 200) return {};
    user.insert("idToken", fresh.json().value("id_token").toString());
    return user;
}

LocalCloud* LocalCloudTest::s_cloud = nullptr;

void LocalCloudTest::SetUpTestSuite() {
    if (!s_cloud) {
        s_cloud = new LocalCloud();
        if (!s_cloud->start()) {
            ADD_FAILURE() << "local cloud: " << s_cloud->error().toStdString();
        }
    }
}

void LocalCloudTest::TearDownTestSuite() {
    delete s_cloud;
    s_cloud = nullptr;
}

void LocalCloudTest::SetUp() {
    ASSERT_NE(s_cloud, nullptr);
    ASSERT_TRUE(s_cloud->running()) << s_cloud->error().toStdString();
    ASSERT_TRUE(s_cloud->reset()) << s_cloud->serverLog().toStdString();
}

LocalCloud& LocalCloudTest::cloud() {
    return *s_cloud;
}

} // namespace kltest
