// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebOutput.h"

#include "follow/StationsBoard.h"
#include "web/StationsJson.h"

#include "output/QcNow.h"
#include "output/StationView.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "prefs/StationName.h"
#include "web/EventStream.h"
#include "web/SurveyApi.h"
#include "web/TokenForm.h"
#include "web/WebAddresses.h"
#include "web/WebApi.h"
#include "web/WebQuery.h"
#include "web/WebServer.h"
#include "web/WorkApi.h"
#include "wind/CompassPoints.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Requests whose encoded URL is longer than this are refused with 414.
constexpr int MaxUrlBytes = 4096;
// Requests whose header total, counted as in Refuse, is larger than this are refused with 431.
constexpr int MaxHeaderBytes = 16 * 1024;

// One served file: its URL path, the Qt resource it is read from, and the Content-Type it is sent
// with.
struct Asset {
    const char* path;
    const char* resource;
    const char* type;
};

// The page and its assets, from the program's resources; nothing is read from disk.
const Asset Assets[] = {
    {"/", ":/ventaro/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/ventaro/web/index.html", "text/html; charset=utf-8"},
    {"/js/main.js", ":/ventaro/web/js/main.js", "text/javascript; charset=utf-8"},
    {"/js/dom.js", ":/ventaro/web/js/dom.js", "text/javascript; charset=utf-8"},
    {"/js/units.js", ":/ventaro/web/js/units.js", "text/javascript; charset=utf-8"},
    {"/js/time.js", ":/ventaro/web/js/time.js", "text/javascript; charset=utf-8"},
    {"/js/chart.js", ":/ventaro/web/js/chart.js", "text/javascript; charset=utf-8"},
    {"/js/dial.js", ":/ventaro/web/js/dial.js", "text/javascript; charset=utf-8"},
    {"/js/rose.js", ":/ventaro/web/js/rose.js", "text/javascript; charset=utf-8"},
    {"/js/panels.js", ":/ventaro/web/js/panels.js", "text/javascript; charset=utf-8"},
    {"/js/live.js", ":/ventaro/web/js/live.js", "text/javascript; charset=utf-8"},
    {"/js/stations.js", ":/ventaro/web/js/stations.js", "text/javascript; charset=utf-8"},
    {"/js/aviation.js", ":/ventaro/web/js/aviation.js", "text/javascript; charset=utf-8"},
    {"/js/survey.js", ":/ventaro/web/js/survey.js", "text/javascript; charset=utf-8"},
    {"/js/work.js", ":/ventaro/web/js/work.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/ventaro/web/style.css", "text/css; charset=utf-8"},
    {"/icon.svg", ":/ventaro/web/icon.svg", "image/svg+xml"},
};

// A linear search with exact, case-sensitive matching. A path with a query string does not reach
// this, because the callers pass only the decoded path.
const Asset* FindAsset(const QString& path) {
    for (const Asset& asset : Assets)
        if (path == QLatin1String(asset.path))
            return &asset;
    return nullptr;
}

// The JSON body of every error answer: {"error": text}.
QByteArray ErrorBody(const QString& text) {
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}})
        .toJson(QJsonDocument::Compact);
}

// Equal texts, in a time that does not depend on where they differ: both are hashed first, so
// neither the length nor the first differing byte of the token shows in the answer's timing.
bool SameSecret(const QByteArray& given, const QByteArray& secret) {
    // Both sides are SHA-256 digests, so the two arrays are always 32 bytes and the loop never
    // reads past either one.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
    // Each differing bit is ORed in rather than returning early, so the loop runs all 32 bytes
    // whatever the input.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

const char* const ApiHeadersCache = "no-store";
const char* const ResetPath = "/api/v1/reset";
// A job started or stopped from the page: with the token, as the reset.
const char* const JobStartPath = "/api/v1/jobs/start";
const char* const JobStopPath = "/api/v1/jobs/stop";
const char* const JobsPrefix = "/api/v1/jobs/";
// Both the history and the rose cover the last day unless asked otherwise.
constexpr qint64 DefaultRangeSeconds = 24 * 3600;
// The crosswind coverage defaults to 365 days back from now.
constexpr qint64 CoverageRangeSeconds = 365 * 24 * 3600;

// Headers for every API answer: no caching, and readable from pages of any origin.
WebServer::Headers ApiHeaders() {
    return {{"Cache-Control", ApiHeadersCache}, {"Access-Control-Allow-Origin", "*"}};
}

QString TokenNeededText() {
    return QStringLiteral("A token is needed: add ?token=... or the header \"Authorization: "
                          "Bearer ...\".");
}

// The build fails unless a replay of MaxReplayBytes fits twice into a stream's unsent buffer. This
// keeps room for the first current event and the live ones that follow.
static_assert(WebOutput::MaxReplayBytes * 2 <= EventStream::MaxBufferedBytes,
              "a replay leaves room in the stream's buffer");

} // namespace

// The event timer is single-shot: ScheduleEvent starts it when needed, and SendEvent runs once per
// start.
WebOutput::WebOutput(StationView& station)
    : StationOutput(station), pApi(std::make_unique<WebApi>(station)) {
    pEventTimer.setSingleShot(true);
    connect(&pEventTimer, &QTimer::timeout, this, &WebOutput::SendEvent);
}

WebOutput::~WebOutput() {
    Shutdown();
}

QString WebOutput::StationName() const {
    return settings::StationNameShown();
}

void WebOutput::Tell(const QString& text, StationMessage::Kind kind) {
    emit messageForUser(StationMessage{text, kind, OutputName()});
}

// The key joins only the settings that need a new listener. The token and the client limit are
// applied before the early return, so they change on every apply. An enabled server that failed to
// start is not serving, so it is tried again on the next apply.
void WebOutput::ApplySettings() {
    pEnabled = settings::WebEnabled.Boolean();
    const QString key =
        QStringList{QString::number(pEnabled), settings::WebPort.Text(), settings::WebBind.Text(),
                    settings::WebCertFile.Text(), settings::WebKeyFile.Text()}
            .join(QLatin1Char('\n'));
    // The token and the client limit apply at once, without a restart.
    pToken = settings::WebToken.Text().trimmed().toUtf8();
    if (pStream)
        pStream->SetMaxClients(MaxClients());
    if (pListener)
        pListener->SetMaxConnections(MaxClients() + SpareConnections);
    // No restart when nothing relevant changed and either the server already serves or it is
    // turned off.
    if (key == pKey && (pServing || !pEnabled))
        return;
    pKey = key;
    Shutdown();
    if (pEnabled)
        Start();
    else {
        pState.clear();
        pOk = true;
        emit healthChanged();
    }
}

// A setting of zero or below means the default of 64 clients.
int WebOutput::MaxClients() {
    const qint32 setting = settings::WebMaxClients.Int32();
    return setting > 0 ? setting : 64;
}

// Reads the settings, builds and configures a listener, and only after listen succeeds keeps it
// and creates the event stream. Each failure path deletes the listener, so nothing half-made stays
// behind.
void WebOutput::Start() {
    const qint32 port = settings::WebPort.Int32();
    pBind = settings::WebBind.Text().trimmed();
    const QString certFile = settings::WebCertFile.Text().trimmed();
    const QString keyFile = settings::WebKeyFile.Text().trimmed();
    // Reports a failure through health. It tells the user only when the health was good before or
    // the text is new, so repeated applies of the same bad settings do not repeat the message.
    const auto fail = [this](const QString& text) {
        // Settings applied again (every Init) try again, but the same failure is said once.
        const bool news = pOk || pState != text;
        pOk = false;
        pState = text;
        if (news)
            Tell(text, StationMessage::Kind::Error);
        emit healthChanged();
    };
    if (port < 0 || port > 65535)
        return fail(QStringLiteral("The web page is not served: \"WebPort:\" %1 is not a port "
                                   "number (1 to 65535). The station runs on without it.")
                        .arg(port));
    // An empty "WebBind:" means every interface; any other text must parse as an IP address.
    QHostAddress address(QHostAddress::Any);
    if (!pBind.isEmpty() && !address.setAddress(pBind))
        return fail(QStringLiteral("The web page is not served: \"WebBind:\" %1 is not an IP "
                                   "address. The station runs on without it.")
                        .arg(pBind));

    auto* listener = new WebListener(
        [this](const WebRequest& request, QTcpSocket* socket) { Handle(request, socket); }, this);
    const int maxClients = MaxClients();
    // A few connections above the stream clients are left for ordinary requests, so a full set of
    // streams does not shut out the API and the page.
    listener->SetMaxConnections(maxClients + SpareConnections);
    pTls = false;
    // HTTPS only when both files are named; one without the other is a failure rather than plain
    // HTTP.
    if (!certFile.isEmpty() || !keyFile.isEmpty()) {
        if (certFile.isEmpty() || keyFile.isEmpty()) {
            delete listener;
            return fail(QStringLiteral("The web page is not served: HTTPS needs both "
                                       "\"WebCertFile:\" and \"WebKeyFile:\". The station runs on "
                                       "without it."));
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
        QFile keyIn(keyFile);
        QSslKey key;
        if (keyIn.open(QIODevice::ReadOnly)) {
            const QByteArray pem = keyIn.readAll();
            // The key file's algorithm is not stated, so RSA, then EC, then DSA is tried, and the
            // first that loads is used.
            for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
                key = QSslKey(pem, algorithm, QSsl::Pem);
                if (!key.isNull())
                    break;
            }
        }
        if (chain.isEmpty() || chain.first().isNull() || key.isNull()) {
            delete listener;
            return fail(QStringLiteral("The web page is not served: the certificate \"%1\" or its "
                                       "key \"%2\" cannot be read as PEM. The station runs on "
                                       "without it.")
                            .arg(certFile, keyFile));
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Clients are not asked for certificates; access control is the token.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        listener->SetTls(tls);
        pTls = true;
    }
    if (!listener->listen(address, quint16(port))) {
        const QString why = listener->errorString();
        // An address already in use gets its own message naming the port. Other errors pass on
        // Qt's own error text.
        const bool inUse = listener->serverError() == QAbstractSocket::AddressInUseError;
        delete listener;
        return fail(inUse ? QStringLiteral("The web page is not served: port %1 is in use by "
                                           "another program. Choose another \"WebPort:\"; the "
                                           "station runs on without the web page.")
                                .arg(port)
                          : QStringLiteral("The web page is not served on port %1: %2. The "
                                           "station runs on without it.")
                                .arg(port)
                                .arg(why));
    }
    pListener = listener;
    connect(listener, &WebListener::connectionRefused, this, &WebOutput::NoteRefused);
    pStream = new EventStream(this);
    pStream->SetMaxClients(maxClients);
    // The port is read back from the listener: with port 0 the system chooses one, and this
    // records which.
    pPort = listener->serverPort();
    pServing = true;
    pOk = true;
    pState = QStringLiteral("serving on port %1").arg(pPort);
    const QStringList addresses = Addresses();
    QString served =
        QStringLiteral("The web page is served at %1").arg(addresses.join(QStringLiteral(" and ")));
    // The address message adds a warning when the bind and token settings leave the page open to
    // everyone.
    if (web::OpenToEveryone(pBind, QString::fromUtf8(pToken)))
        served += QStringLiteral(". ") + web::OpenToEveryoneText();
    Tell(served, StationMessage::Kind::Information);
    emit healthChanged();
}

// Stops the timer, closes every stream and the listener, and marks the server as not serving. The
// key is kept, so ApplySettings can still tell whether the settings changed.
void WebOutput::Shutdown() {
    pEventTimer.stop();
    if (pStream) {
        pStream->CloseAll();
        delete pStream;
    }
    if (pListener) {
        pListener->close();
        delete pListener;
    }
    pServing = false;
    pPort = 0;
}

// Unlike Shutdown, this clears the key, so the next ApplySettings starts the server even if the
// settings are the same.
void WebOutput::Stop() {
    Shutdown();
    pKey.clear();
}

// Successes count answers below 400 and failures count 400 and above; see Reply.
OutputHealth WebOutput::Health() const {
    OutputHealth health;
    health.name = OutputName();
    health.enabled = pEnabled;
    health.ok = pOk;
    health.state = pState;
    health.successes = pRequests;
    health.failures = pRefused;
    return health;
}

QStringList WebOutput::Addresses() const {
    QStringList out;
    if (!pServing)
        return out;
    const QString scheme = pTls ? QStringLiteral("https") : QStringLiteral("http");
    const auto url = [&](const QString& host) {
        return QStringLiteral("%1://%2:%3/").arg(scheme, host).arg(pPort);
    };
    const QHostAddress bound(pBind);
    if (!pBind.isEmpty() && bound != QHostAddress::Any && bound != QHostAddress::AnyIPv4 &&
        bound != QHostAddress::AnyIPv6) {
        out << url(bound.protocol() == QAbstractSocket::IPv6Protocol
                       ? QLatin1Char('[') + bound.toString() + QLatin1Char(']')
                       : bound.toString());
        return out;
    }
    for (const QHostAddress& address : web::OrderedAddresses(web::LocalAddresses()))
        out << url(address.protocol() == QAbstractSocket::IPv6Protocol
                       ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                       : address.toString());
    out << url(QStringLiteral("localhost"));
    return out;
}

// Checks a port by listening on it briefly. The probe server is closed again when it goes out of
// scope, so a true answer only says the port was free at that moment.
bool WebOutput::PortFree(const QString& bind, quint16 port, QString* why) {
    QHostAddress address(QHostAddress::Any);
    if (!bind.trimmed().isEmpty() && !address.setAddress(bind.trimmed())) {
        if (why)
            *why = QStringLiteral("\"%1\" is not an IP address").arg(bind);
        return false;
    }
    QTcpServer probe;
    if (probe.listen(address, port))
        return true;
    if (why)
        *why = probe.serverError() == QAbstractSocket::AddressInUseError
                   ? QStringLiteral("in use by another program")
                   : probe.errorString();
    return false;
}

// No token set lets everything through. Otherwise a "Bearer " header, in any case, is checked
// first; a query token is used only when that header is absent or not a bearer header. Neither
// present means refused.
bool WebOutput::Authorised(const WebRequest& request) const {
    if (pToken.isEmpty())
        return true;
    const QByteArray header = request.value("authorization");
    // Requires at least one byte after "Bearer ", and trims the rest before comparing.
    if (header.size() > 7 && header.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return SameSecret(header.mid(7).trimmed(), pToken);
    const QUrlQuery query(request.url());
    if (query.hasQueryItem(QStringLiteral("token")))
        return SameSecret(
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(), pToken);
    return false;
}

// One request being answered.
struct WebOutput::Call {
    const WebRequest& request;
    QTcpSocket* socket;
    QUrl url;
    QString path; // decoded
};

// Every answer except an accepted stream goes through here, so the success and refusal counters in
// Health count each answer once.
void WebOutput::Reply(Call& call, int status, const QByteArray& type, const QByteArray& body,
                      const WebServer::Headers& extra) {
    if (status >= 400)
        ++pRefused;
    else
        ++pRequests;
    WebServer::Reply(call.request, call.socket, status, type, body, extra);
}

void WebOutput::Error(Call& call, int status, const QString& text,
                      const WebServer::Headers& extra) {
    Reply(call, status, "application/json", ErrorBody(text), extra);
}

void WebOutput::Json(Call& call, const QJsonObject& object) {
    Reply(call, 200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact),
          ApiHeaders());
}

// A request is answered by the first of these steps that takes it.
void WebOutput::Handle(const WebRequest& request, QTcpSocket* socket) {
    // The order matters. Size limits and the write endpoints come before the token check, because
    // those endpoints do their own checks. The token check comes before assets and routes.
    Call call{request, socket, request.url(), QString()};
    call.path = call.url.path(QUrl::FullyDecoded);
    if (Refuse(call) || !Authorise(call) || ServeAsset(call))
        return;
    Route(call);
}

// Returns true when it has already answered. Size limits are checked first, then the POST
// endpoints, then the method, then the path.
bool WebOutput::Refuse(Call& call) {
    using Method = WebRequest::Method;
    qint64 headerBytes = 0;
    // Each header counts as name, value, and 4 bytes for ": " and the line end. For example, a
    // 4-byte name with a 9-byte value counts 17.
    for (const auto& [name, value] : call.request.headers())
        headerBytes += name.size() + value.size() + 4;
    if (headerBytes > MaxHeaderBytes) {
        Error(call, 431, QStringLiteral("The request's headers are too large."));
        return true;
    }
    if (call.url.toEncoded().size() > MaxUrlBytes) {
        Error(call, 414, QStringLiteral("The address is too long."));
        return true;
    }
    // The one request that changes anything, with checks of its own.
    if (call.request.method() == Method::Post && call.url.path() == QLatin1String(ResetPath)) {
        AnswerReset(call);
        return true;
    }
    if (call.request.method() == Method::Post && (call.url.path() == QLatin1String(JobStartPath) ||
                                                  call.url.path() == QLatin1String(JobStopPath))) {
        AnswerJob(call);
        return true;
    }
    if (call.request.method() != Method::Get && call.request.method() != Method::Head) {
        Error(call, 405, QStringLiteral("Only GET and HEAD are served."), {{"Allow", "GET, HEAD"}});
        return true;
    }
    const QByteArray rawPath = call.url.path(QUrl::FullyEncoded).toLatin1();
    const QString& path = call.path;
    // The decoded path must start with "/" and hold no "..", NUL or backslash. An encoded "%2e%2e"
    // in either case is refused too, even when its decoded form alone would not show it.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("..")) ||
        rawPath.contains("%2e%2e") || rawPath.contains("%2E%2E") || path.contains(QChar(0)) ||
        path.contains(QLatin1Char('\\'))) {
        Error(call, 400, QStringLiteral("The path is not valid."));
        return true;
    }
    return false;
}

bool WebOutput::Authorise(Call& call) {
    // The page's assets hold no wind and no settings: served without the token so that a page
    // opened with one can load them. Everything else needs it when one is set.
    const bool page = call.path == QLatin1String("/") || call.path == QLatin1String("/index.html");
    // Assets other than the page pass without a token. The page itself and every API route pass
    // only when Authorised allows them.
    if ((FindAsset(call.path) && !page) || Authorised(call.request))
        return true;
    // A browser opening the page itself gets a form for the token, not an API answer.
    if (page)
        Reply(call, 401, "text/html; charset=utf-8", web::TokenFormPage(),
              {{"WWW-Authenticate", "Bearer realm=\"ventaro\""},
               {"Cache-Control", "no-store"},
               {"Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                "frame-ancestors 'none'"}});
    else
        Error(call, 401, TokenNeededText(), {{"WWW-Authenticate", "Bearer realm=\"ventaro\""}});
    return false;
}

// Answers only paths in Assets. A resource that cannot be opened gives 404, and other paths go on
// to Route.
bool WebOutput::ServeAsset(Call& call) {
    const Asset* asset = FindAsset(call.path);
    if (!asset)
        return false;
    QFile file(QString::fromLatin1(asset->resource));
    if (!file.open(QIODevice::ReadOnly)) {
        Error(call, 404, QStringLiteral("Not found."));
        return true;
    }
    QByteArray body = file.readAll();
    // HTML assets get the current reading and the unit tables filled in before they are sent.
    if (QByteArray(asset->type).startsWith("text/html"))
        body = WithReading(body);
    Reply(call, 200, asset->type, body,
          {{"Cache-Control", "no-cache"},
           {"Content-Security-Policy",
            "default-src 'self'; img-src 'self' data:; style-src 'self'; "
            "script-src 'self'; connect-src 'self'; frame-ancestors 'none'"}});
    return true;
}

// Exact path matches against a fixed table, which calls the member for that path. Unknown paths
// give 404.
void WebOutput::Route(Call& call) {
    struct Entry {
        const char* path;
        void (WebOutput::*answer)(Call&);
    };
    static const Entry Routes[] = {
        {"/api/v1/current", &WebOutput::AnswerCurrent},
        {"/api/v1/station", &WebOutput::AnswerStation},
        {"/api/v1/records", &WebOutput::AnswerRecords},
        {"/api/v1/history", &WebOutput::AnswerHistory},
        {"/api/v1/rose", &WebOutput::AnswerRose},
        {"/api/v1/units", &WebOutput::AnswerUnits},
        {"/api/v1/events", &WebOutput::AnswerEvents},
        {"/metrics", &WebOutput::AnswerMetrics},
        {"/api/v1/stations", &WebOutput::AnswerStations},
        {"/stations", &WebOutput::AnswerStationsPage},
        {"/api/v1/aviation", &WebOutput::AnswerAviation},
        {"/api/v1/aviation/coverage", &WebOutput::AnswerCoverage},
        {"/api/v1/survey", &WebOutput::AnswerSurvey},
        {"/api/v1/profiles", &WebOutput::AnswerProfiles},
        {"/api/v1/trend", &WebOutput::AnswerTrend},
        {"/api/v1/jobs", &WebOutput::AnswerJobs},
    };
    // Checked before the table. "/api/v1/jobs" with no trailing slash does not match the prefix,
    // so it still reaches AnswerJobs.
    if (call.path.startsWith(QLatin1String(JobsPrefix)))
        return AnswerJobExport(call);
    for (const Entry& route : Routes)
        if (call.path == QLatin1String(route.path))
            return (this->*route.answer)(call);
    Error(call, 404, QStringLiteral("Not found."));
}

// The read-out's reset (maximum, minimum, the latched alarm, "F" to the board): only with a
// token set, and given.
void WebOutput::AnswerReset(Call& call) {
    if (pToken.isEmpty())
        return Error(call, 403,
                     QStringLiteral("A reset over the web needs a token: set \"WebToken:\" "
                                    "first."));
    if (!Authorised(call.request))
        return Error(call, 401, TokenNeededText(),
                     {{"WWW-Authenticate", "Bearer realm=\"ventaro\""}});
    Station().RequestReset(QStringLiteral("the web API"));
    Reply(call, 200, "application/json", "{\"reset\":true}", {{"Cache-Control", "no-store"}});
}

// A job started (name, operator, profile: in the query or a JSON body) or stopped: only with a
// token set, and given.
void WebOutput::AnswerJob(Call& call) {
    if (pToken.isEmpty())
        return Error(call, 403,
                     QStringLiteral("Jobs over the web need a token: set \"WebToken:\" first."));
    if (!Authorised(call.request))
        return Error(call, 401, TokenNeededText(),
                     {{"WWW-Authenticate", "Bearer realm=\"ventaro\""}});
    const QUrlQuery query(call.url);
    // A body that is not a JSON object gives an empty object, so every field then comes from the
    // query. A field present in the body wins over the query.
    const QJsonObject body = QJsonDocument::fromJson(call.request.body()).object();
    const auto field = [&](const char* key) {
        const QString name = QString::fromLatin1(key);
        return body.contains(name) ? body.value(name).toString()
                                   : query.queryItemValue(name, QUrl::FullyDecoded);
    };
    JobRequest request;
    request.kind = call.url.path() == QLatin1String(JobStartPath) ? JobRequest::Kind::Start
                                                                  : JobRequest::Kind::Stop;
    request.name = field("name");
    request.operatorName = field("operator");
    request.profile = field("profile");
    request.who = QStringLiteral("web API");
    QString words;
    // A request the station declines is a 409, with the station's own words as the error.
    if (!Station().RequestJob(request, &words))
        return Error(call, 409, words);
    Reply(
        call, 200, "application/json",
        QJsonDocument(QJsonObject{{QStringLiteral("done"), words}}).toJson(QJsonDocument::Compact),
        {{"Cache-Control", "no-store"}});
}

void WebOutput::AnswerProfiles(Call& call) {
    Json(call, web::ProfilesJson(Station().Work(), Station().Units()));
}

void WebOutput::AnswerTrend(Call& call) {
    Json(call, web::TrendJson(Station().Work(), Station().Units()));
}

void WebOutput::AnswerJobs(Call& call) {
    Json(call, web::JobsJson(Station().HistoryPath()));
}

// /api/v1/jobs/<id>.csv or .pdf: one record, as a file to keep.
void WebOutput::AnswerJobExport(Call& call) {
    // Only 1 to 12 digits, so the id always fits a qint64. The file name in the header below is
    // built from those digits only.
    static const QRegularExpression name(QStringLiteral("^/api/v1/jobs/(\\d{1,12})\\.(csv|pdf)$"));
    const QRegularExpressionMatch m = name.match(call.path);
    if (!m.hasMatch())
        return Error(call, 404, QStringLiteral("Not found."));
    const bool pdf = m.captured(2) == QLatin1String("pdf");
    QByteArray body;
    int status = 404;
    QString error;
    // JobExport sets the status and error on failure; 404 stays when it does not change the
    // status.
    if (!web::JobExport(Station().HistoryPath(), m.captured(1).toLongLong(), pdf, &body, &status,
                        &error))
        return Error(call, status, error);
    WebServer::Headers headers = ApiHeaders();
    headers.append(qMakePair(QByteArray("Content-Disposition"),
                             QByteArray("attachment; filename=\"job-") + m.captured(1).toLatin1() +
                                 (pdf ? ".pdf\"" : ".csv\"")));
    Reply(call, 200, pdf ? "application/pdf" : "text/csv; charset=utf-8", body, headers);
}

void WebOutput::AnswerCurrent(Call& call) {
    Json(call, pApi->Current(StationName()));
}

void WebOutput::AnswerStation(Call& call) {
    Json(call, pApi->Station(StationName(), pStream ? pStream->Clients() : 0));
}

void WebOutput::AnswerRecords(Call& call) {
    Json(call, pApi->Records());
}

void WebOutput::AnswerUnits(Call& call) {
    Json(call, WebApi::Units());
}

// Parses the range query against the current UTC time, with a default span of one day. On a bad
// range it answers 400 itself and returns nothing, so callers just return.
std::optional<web::RangeRequest> WebOutput::Range(Call& call) {
    const qint64 now = platform::clock().NowUtc().toSecsSinceEpoch();
    web::RangeRequest range = web::ParseRange(QUrlQuery(call.url), now, DefaultRangeSeconds);
    if (!range.Ok()) {
        Error(call, 400, range.error);
        return std::nullopt;
    }
    return range;
}

void WebOutput::AnswerHistory(Call& call) {
    const std::optional<web::RangeRequest> range = Range(call);
    if (!range)
        return;
    QByteArray type;
    const QByteArray body = pApi->History(*range, &type);
    WebServer::Headers headers = ApiHeaders();
    // CSV history is offered as a download named wind-history.csv.
    if (range->csv)
        headers.append(qMakePair(QByteArray("Content-Disposition"),
                                 QByteArray("attachment; filename=\"wind-history.csv\"")));
    Reply(call, 200, type, body, headers);
}

void WebOutput::AnswerRose(Call& call) {
    const std::optional<web::RangeRequest> range = Range(call);
    if (!range)
        return;
    if (range->csv)
        return Error(call, 400, QStringLiteral("The rose is served as JSON only."));
    Json(call, pApi->Rose(*range));
}

void WebOutput::AnswerAviation(Call& call) {
    Json(call, pApi->Aviation());
}

// The coverage of any span of the history: the last year unless the request says.
void WebOutput::AnswerCoverage(Call& call) {
    const qint64 now = platform::clock().NowUtc().toSecsSinceEpoch();
    // Parses the range here rather than through Range, because the default span is a year, not a
    // day.
    const web::RangeRequest range = web::ParseRange(QUrlQuery(call.url), now, CoverageRangeSeconds);
    if (!range.Ok())
        return Error(call, 400, range.error);
    QByteArray body;
    QByteArray type;
    QString error;
    // A history that cannot be read is answered as 503, service unavailable.
    if (!pApi->Coverage(range, &body, &type, &error))
        return Error(call, 503, error);
    WebServer::Headers headers = ApiHeaders();
    if (range.csv)
        headers.append(qMakePair(QByteArray("Content-Disposition"),
                                 QByteArray("attachment; filename=\"crosswind-coverage.csv\"")));
    Reply(call, 200, type, body, headers);
}

// The wind survey of a range, or its 10-minute records as CSV.
void WebOutput::AnswerSurvey(Call& call) {
    // The survey handler is created on first use and kept for later requests.
    if (!pSurvey)
        pSurvey = std::make_unique<SurveyApi>();
    const qint64 now = platform::clock().NowUtc().toSecsSinceEpoch();
    const SurveyApi::Answer a = pSurvey->Survey(QUrlQuery(call.url), now, Station().HistoryPath());
    // Only a 503 gets a Retry-After of 5 seconds; other errors pass their status unchanged.
    if (a.status == 503)
        return Error(call, a.status, a.error, {{"Retry-After", "5"}});
    if (a.status != 200)
        return Error(call, a.status, a.error);
    WebServer::Headers headers = ApiHeaders();
    // A CSV answer gets a download name; the content type comes from the survey answer.
    if (a.contentType.startsWith("text/csv"))
        headers.append(qMakePair(QByteArray("Content-Disposition"),
                                 QByteArray("attachment; filename=\"wind-survey.csv\"")));
    Reply(call, 200, a.contentType, a.body, headers);
}

void WebOutput::AnswerEvents(Call& call) {
    const QHostAddress peer = call.socket->peerAddress();
    // A peer over its own share of streams is refused, but loopback is never limited per peer.
    const bool peerFull = !WebListener::Loopback(peer) && pStream &&
                          pStream->ClientsFrom(peer) >= MaxStreamsPerPeer(MaxClients());
    if (!pStream || pStream->Full() || peerFull) {
        NoteRefused(peer, true);
        return Error(call, 503, QStringLiteral("Too many live streams are open; try again soon."),
                     {{"Retry-After", "5"}});
    }
    // Counted here because an accepted stream does not go through Reply.
    ++pRequests;
    OpenStream(call.request, call.socket);
}

// Prometheus text exposition format 0.0.4. Each counter reads 0 while no stream exists.
void WebOutput::AnswerMetrics(Call& call) {
    Reply(call, 200, "text/plain; version=0.0.4; charset=utf-8",
          pApi->Metrics(pStream ? pStream->Clients() : 0, pStream ? pStream->EventsSent() : 0,
                        pStream ? pStream->Dropped() : 0, pConnectionsRefused),
          {{"Cache-Control", ApiHeadersCache}});
}

void WebOutput::AnswerStations(Call& call) {
    // The board is created on first use. Its addresses are re-read from the setting on every
    // request, so a changed list takes effect at once.
    if (!pBoard)
        pBoard = std::make_unique<StationsBoard>();
    pBoard->SetAddresses(StationsBoard::Addresses(settings::StationsList.Text()));
    pBoard->Wanted();
    Json(call, web::StationsJson(pBoard->Tiles(), settings::StationsTileServer.Text()));
}

void WebOutput::AnswerStationsPage(Call& call) {
    QFile file(QStringLiteral(":/ventaro/web/stations.html"));
    if (!file.open(QIODevice::ReadOnly))
        return Error(call, 404, QStringLiteral("Not found."));
    // Map tiles only from the server the user chose.
    const QByteArray tiles = web::TileOrigin(settings::StationsTileServer.Text());
    Reply(call, 200, "text/html; charset=utf-8", file.readAll(),
          {{"Cache-Control", "no-cache"},
           {"Content-Security-Policy",
            "default-src 'self'; img-src 'self' data: " + tiles +
                "; style-src 'self'; script-src 'self'; connect-src 'self'; "
                "frame-ancestors 'none'"}});
}

// For example, 64 clients allow 16 streams per peer, never fewer than MinStreamsPerPeer.
int WebOutput::MaxStreamsPerPeer(int maxClients) {
    return std::max(MinStreamsPerPeer, maxClients / 4);
}

// The counter always grows. The message is told once, then again only after RefusalQuietMs with no
// message. newcomer tells a refused connection apart from an idle one closed to make room.
void WebOutput::NoteRefused(const QHostAddress& peer, bool newcomer) {
    ++pConnectionsRefused;
    // Said once, then again only after a quiet spell: a flood is one line in the journal, its
    // size is in the metrics.
    if (pToldRefusal.isValid() && pToldRefusal.elapsed() < RefusalQuietMs)
        return;
    pToldRefusal.start();
    Tell(QStringLiteral("The web server is full: %1 from %2 (too many open at once). Further "
                        "ones are counted in /metrics.")
             .arg(newcomer ? QStringLiteral("a connection was refused")
                           : QStringLiteral("an idle connection was closed to make room for one"),
                  peer.toString()),
         StationMessage::Kind::Warning);
}

void WebOutput::OpenStream(const WebRequest& request, QTcpSocket* socket) {
    // The Last-Event-ID header wins; the lastEventId query item is used only when the header is
    // empty.
    QByteArray last = request.value("last-event-id").trimmed();
    const QUrlQuery query(request.url());
    if (last.isEmpty() && query.hasQueryItem(QStringLiteral("lastEventId")))
        last = query.queryItemValue(QStringLiteral("lastEventId")).toLatin1().trimmed();
    QByteArray first;
    bool ok = false;
    // At most 16 characters are parsed. A missing, non-numeric, zero or negative id means no
    // replay, so the stream starts with the current event alone.
    const qint64 lastMs = last.size() <= 16 ? last.toLongLong(&ok) : 0;
    if (ok && lastMs > 0)
        first += Replay(lastMs);
    first += CurrentEvent();
    // HEAD gets the event-stream headers with an empty body, and no stream is opened.
    if (request.method() == WebRequest::Method::Head) {
        WebServer::Reply(request, socket, 200, "text/event-stream", QByteArray());
        return;
    }
    pStream->Add(socket, first);
}

// Rebuilds the seconds after an event id as "seconds" events. A "gap" event asks the page to
// reload its history when the id is too old or the replay is cut.
QByteArray WebOutput::Replay(qint64 lastEventMs) {
    const qint64 now = platform::clock().NowUtc().toSecsSinceEpoch();
    qint64 from = lastEventMs / 1000;
    // An id from the future gives no replay at all.
    if (from > now)
        return {};
    if (now - from > MaxReplaySeconds)
        // Too much missed: the page reads the history afresh.
        return EventStream::Event("gap", QByteArray(), "{}");
    // The history file holds what was recorded (by this run or one before a restart); the
    // station's own memory adds the last second or two the recorder has not handed over yet.
    QVector<WindSecond> seconds = pApi->StoredSeconds(from, now + 1);
    // Walks at most the last RecentSeconds seconds. A slot is used only when its t equals the
    // second asked for, since older seconds share the same slot through the modulo.
    for (qint64 t = std::max(from, now - RecentSeconds + 1); t <= now; ++t) {
        const WindSecond& s = pRecent[size_t(t % RecentSeconds)];
        if (s.t == t && !s.Empty() && (seconds.isEmpty() || seconds.last().t < t))
            seconds.append(s);
    }
    // Chunks of 120 seconds, each with the time of its last second.
    QList<std::pair<QByteArray, qint64>> chunks;
    QJsonArray chunk;
    qint64 chunkEnd = 0;
    // Appends the current chunk with the time of its last second and starts a new one; an empty
    // chunk is skipped.
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        chunks.append({QJsonDocument(chunk).toJson(QJsonDocument::Compact), chunkEnd});
        chunk = QJsonArray();
    };
    for (const WindSecond& s : seconds) {
        QJsonObject o{{QStringLiteral("t"), WebApi::IsoTime(s.t)},
                      {QStringLiteral("mean"), std::round(s.Mean() * 100) / 100},
                      {QStringLiteral("max"), std::round(s.max * 100) / 100},
                      {QStringLiteral("min"), std::round(s.min * 100) / 100}};
        if (s.dirN > 0) {
            const double d = wind::BearingOf(s.dirSin, s.dirCos);
            // The bearing is rounded and then wrapped, so 359.6 becomes 360 and is sent as 0.
            o.insert(QStringLiteral("direction"), int(std::lround(d) % 360));
        }
        // Only a quality other than pass is sent, which keeps passing seconds short.
        if (const QString word = WebApi::QualityWord(s.qc); word != QLatin1String("pass"))
            o.insert(QStringLiteral("qc"), word);
        chunk.append(o);
        chunkEnd = s.t;
        if (chunk.size() >= 120)
            flush();
    }
    flush();
    // The newest chunks that fit well inside what a stream may hold unsent, so the replay never
    // gets its reader dropped (it would come back with the same id, again and again); the older
    // ones the page reads from the history, which a gap tells it to.
    qsizetype kept = chunks.size();
    qint64 bytes = 0;
    while (kept > 0 && bytes + chunks[kept - 1].first.size() + 64 <= MaxReplayBytes) {
        --kept;
        bytes += chunks[kept].first.size() + 64;
    }
    QByteArray out;
    if (kept > 0)
        out += EventStream::Event("gap", QByteArray(), "{}");
    for (qsizetype i = kept; i < chunks.size(); ++i) {
        // The last one carries an id: a stream that breaks after it resumes from there.
        const bool last = i + 1 == chunks.size();
        out += EventStream::Event("seconds",
                                  last ? QByteArray::number(chunks[i].second * 1000) : QByteArray(),
                                  chunks[i].first);
    }
    return out;
}

// Each empty placeholder script with a matching id is replaced by one holding the JSON. A page
// without the placeholder is sent unchanged.
QByteArray WebOutput::WithReading(const QByteArray& page) const {
    // The current reading and the unit tables inside the page, so the first value needs no
    // request of its own. They are data blocks, never run; '<', '>' and '&' are escaped so that
    // text such as the station's name cannot end a block.
    const auto block = [](const QByteArray& id, const QJsonObject& object) {
        QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
        json.replace('<', "\\u003c").replace('>', "\\u003e").replace('&', "\\u0026");
        return std::make_pair("<script type=\"application/json\" id=\"" + id + "\"></script>",
                              "<script type=\"application/json\" id=\"" + id + "\">" + json +
                                  "</script>");
    };
    QByteArray out = page;
    for (const auto& [empty, full] :
         {block("reading", pApi->Current(StationName())), block("units", WebApi::Units())})
        out.replace(empty, full);
    return out;
}

QByteArray WebOutput::CurrentEvent() const {
    // The id is the newest reading's time in ms, or absent before any reading. A reconnect that
    // sends it back replays from that second.
    return EventStream::Event(
        "current", pLastEventMs > 0 ? QByteArray::number(pLastEventMs) : QByteArray(),
        QJsonDocument(pApi->Current(StationName())).toJson(QJsonDocument::Compact));
}

// Folds a reading into its second's slot in the ring, then schedules a live event.
void WebOutput::TakeReading(const StationReading& reading) {
    // Speeds are stored in m/s. A reading's speed is divided by its units per m/s, so with a
    // factor of 2 a reading of 10 is stored as 5. A factor of zero or below counts as 1.
    const double perMps = reading.unitsPerMps > 0 ? reading.unitsPerMps : 1.0;
    const qint64 ms = reading.time.toMSecsSinceEpoch();
    // Times before 1970 go into second 0.
    const qint64 t = ms >= 0 ? ms / 1000 : 0;
    WindSecond& slot = pRecent[size_t(t % RecentSeconds)];
    // A slot still holding an older second is cleared before the first reading of a new one, so
    // two seconds are never mixed.
    if (slot.t != t) {
        slot = WindSecond{};
        slot.t = t;
    }
    slot.Add(reading.speed / perMps, reading.directionDegrees);
    // What the readings said of their second, as the live events carried it.
    slot.qc = QcMerged(slot.qc, reading.qc);
    // The id only moves forward, so a late reading cannot make the stream's id go back.
    pLastEventMs = std::max(pLastEventMs, ms);
    ScheduleEvent();
}

// Takes a second's final quality verdict. The verdict is stored in the ring if its slot holds that
// second, and a "quality" event is sent when the verdict is not a pass and differs from what the
// slot already held.
void WebOutput::TakeSecond(const WindSecond& second) {
    const qint64 t = std::max<qint64>(second.t, 0);
    WindSecond& slot = pRecent[size_t(t % RecentSeconds)];
    const QString word = WebApi::QualityWord(second.qc);
    // Compared before the slot's verdict is replaced, so a verdict already known for that second
    // is not sent again.
    const bool told = slot.t == second.t && WebApi::QualityWord(slot.qc) == word;
    if (slot.t == second.t)
        slot.qc = second.qc;
    if (told || word == QLatin1String("pass") || !pStream || pStream->Clients() == 0)
        return;
    QJsonObject event = WebApi::Quality(second.qc);
    event.insert(QStringLiteral("t"), WebApi::IsoTime(second.t));
    event.insert(QStringLiteral("qc"), word);
    pStream->Broadcast(EventStream::Event("quality", QByteArray(),
                                          QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

void WebOutput::ConnectionChanged(StationState::Connection) {
    ScheduleEvent();
}

void WebOutput::AlarmChanged(bool) {
    ScheduleEvent();
}

// At least EventIntervalMs, and longer with many clients, so that sends per second across all
// streams stay within MaxSendsPerSecond. For example, with a limit of L, 2L clients give 2000 ms.
int WebOutput::EventInterval(int clients) {
    const qint64 shared = qint64(std::max(clients, 0)) * 1000 / MaxSendsPerSecond;
    return int(std::max<qint64>(EventIntervalMs, shared));
}

// Coalesces events. Nothing happens while a send is pending or nobody listens; otherwise the event
// is sent now if the interval has passed, or when it does. The first event ever goes out at once.
void WebOutput::ScheduleEvent() {
    if (!pStream || pStream->Clients() == 0 || pEventTimer.isActive())
        return;
    const qint64 interval = EventInterval(pStream->Clients());
    const qint64 since = pSinceEvent.isValid() ? pSinceEvent.elapsed() : interval;
    if (since >= interval)
        SendEvent();
    else
        pEventTimer.start(int(interval - since));
}

// The clock restarts even when no one listens, so the next ScheduleEvent measures from this
// moment.
void WebOutput::SendEvent() {
    pSinceEvent.start();
    if (pStream && pStream->Clients() > 0)
        pStream->Broadcast(CurrentEvent());
}
