#include <server/AppServer.h>
#include <server/ConfigFile.h>
#include <server/storage/Database.h>
#include <server/LogFile.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "ngc-appserver: %s\n", qPrintable(message));
    return 2;
}

// Every open connection takes a descriptor, and idle ones are cheap enough to keep thousands:
// the soft limit (often 1024) is raised to what the system allows this process.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // SIGTERM and SIGINT (stop) and SIGHUP (reopen the log file) are taken by one thread with
    // sigwait; blocking them before any other thread starts keeps them away from the others.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    ngc::Database::configureSqlite();
    raiseDescriptorLimit();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ngc-appserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Application server of the purchasing screen: JSON-RPC 2.0 over HTTP at "
                       "POST /rpc/<object>."));
    parser.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address to listen on (default 127.0.0.1:8080; port 0 picks a free one)."),
        QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH, sqlite::memory: or "
                       "postgresql://user[:pw]@host:port/db (default sqlite:ngc-appserver.db)."),
        QStringLiteral("URL"), QStringLiteral("sqlite:ngc-appserver.db"));
    const QCommandLineOption tokenFile(
        QStringLiteral("token-file"),
        QStringLiteral("File holding the bearer token every request must carry."),
        QStringLiteral("FILE"));
    const ngc::HttpSettings defaults;
    auto number = [](const char *name, const char *text, const char *valueName, qint64 value) {
        return QCommandLineOption(QString::fromLatin1(name),
                                  QString::fromLatin1(text) +
                                      QStringLiteral(" (default %1).").arg(value),
                                  QString::fromLatin1(valueName), QString::number(value));
    };
    const QCommandLineOption threads = number(
        "threads", "Requests run at once, each on a worker thread with its own database connection",
        "N", defaults.threads);
    const QCommandLineOption maxBody =
        number("max-body", "Largest request body in bytes, any transfer encoding; larger: HTTP 413",
               "BYTES", defaults.maxBodyBytes);
    const QCommandLineOption maxHeader =
        number("max-header", "Largest request line and headers in bytes; larger: HTTP 431", "BYTES",
               defaults.maxHeaderBytes);
    const QCommandLineOption maxConnections =
        number("max-connections",
               "Connections open at once; more are answered 503 and closed (also kept under the "
               "process's descriptor limit)",
               "N", defaults.maxConnections);
    const QCommandLineOption maxPerClient =
        number("max-per-client", "Connections open at once from one client address; more: HTTP 503",
               "N", defaults.maxConnectionsPerClient);
    const QCommandLineOption idleTimeout =
        number("idle-timeout", "Seconds a connection may wait between requests before it is closed",
               "S", defaults.idleSeconds);
    const QCommandLineOption headerTimeout =
        number("header-timeout",
               "Seconds from a request's first byte to the end of its headers; slower "
               "clients are cut off",
               "S", defaults.headerSeconds);
    const QCommandLineOption bodyTimeout =
        number("body-timeout", "Seconds to receive a request's body, and to send an answer", "S",
               defaults.bodySeconds);
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Load a data set at start: demo."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Write one line per request to stderr: object, method, milliseconds, "
                       "outcome."));
    const QCommandLineOption logFile(
        QStringLiteral("log-file"),
        QStringLiteral("Write the request log (implies --log) and the warnings to FILE instead of "
                       "stderr; SIGHUP opens it again by its name, after log rotation."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsCert(
        QStringLiteral("tls-cert"),
        QStringLiteral("Speak HTTPS only, with the certificate in FILE (PEM, the chain after it); "
                       "needs --tls-key."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("The private key of --tls-cert (PEM)."),
                                    QStringLiteral("FILE"));
    parser.addOptions({listen, db, tokenFile, threads, maxBody, maxHeader, maxConnections,
                       maxPerClient, idleTimeout, headerTimeout, bodyTimeout, tlsCert, tlsKey, seed,
                       log, logFile});
    // Every option above can also come from a file; the command line wins over it.
    const QCommandLineOption configFile(
        QStringLiteral("config"),
        QStringLiteral("Read options from FILE: one \"option = value\" per line, # starts a "
                       "comment; the command line wins over the file."),
        QStringLiteral("FILE"));
    parser.addOption(configFile);
    QStringList arguments = app.arguments();
    try {
        arguments = ngc::ConfigFile::merge(parser, configFile.names().constFirst(), arguments);
    } catch (const ngc::ConfigFile::Error &e) {
        return fail(QString::fromStdString(e.what()));
    }
    parser.process(arguments);

    ngc::ServerConfig config;
    const QString address = parser.value(listen);
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon > 0 ? address.mid(colon + 1).toInt(&portOk) : -1;
    if (!portOk || port < 0 || port > 65535)
        return fail(QStringLiteral("--listen wants HOST:PORT, got \"%1\"").arg(address));
    config.http.host = address.left(colon);
    config.http.port = port;
    config.databaseUrl = parser.value(db);
    struct Setting {
        const QCommandLineOption &option;
        std::function<void(qint64)> set;
        qint64 most;
    };
    const qint64 intMax = std::numeric_limits<int>::max();
    const Setting settings[] = {
        {threads, [&](qint64 v) { config.http.threads = int(v); }, 4096},
        {maxBody, [&](qint64 v) { config.http.maxBodyBytes = v; }, qint64{1} << 40},
        {maxHeader, [&](qint64 v) { config.http.maxHeaderBytes = int(v); }, intMax},
        {maxConnections, [&](qint64 v) { config.http.maxConnections = int(v); }, intMax},
        {maxPerClient, [&](qint64 v) { config.http.maxConnectionsPerClient = int(v); }, intMax},
        {idleTimeout, [&](qint64 v) { config.http.idleSeconds = int(v); }, 86400},
        {headerTimeout, [&](qint64 v) { config.http.headerSeconds = int(v); }, 86400},
        {bodyTimeout, [&](qint64 v) { config.http.bodySeconds = int(v); }, 86400},
    };
    for (const Setting &setting : settings) {
        bool ok = false;
        const qint64 value = parser.value(setting.option).toLongLong(&ok);
        if (!ok || value < 1 || value > setting.most)
            return fail(QStringLiteral("--%1 wants a whole number from 1 to %2")
                            .arg(setting.option.names().constFirst())
                            .arg(setting.most));
        setting.set(value);
    }
    if (parser.isSet(seed)) {
        if (parser.value(seed) != QLatin1String("demo"))
            return fail(
                QStringLiteral("unknown data set \"%1\" (known: demo)").arg(parser.value(seed)));
        config.seedDemo = true;
    }
    if (parser.isSet(tokenFile)) {
        QFile file(parser.value(tokenFile));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the token file %1").arg(file.fileName()));
        config.http.token = QString::fromUtf8(file.readAll()).trimmed();
        if (config.http.token.isEmpty())
            return fail(QStringLiteral("the token file %1 is empty").arg(file.fileName()));
    }
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    config.http.tlsCertificateFile = parser.value(tlsCert);
    config.http.tlsKeyFile = parser.value(tlsKey);
    static std::unique_ptr<ngc::LogFile> logOutput;
    try {
        logOutput = parser.isSet(logFile) ? std::make_unique<ngc::LogFile>(parser.value(logFile))
                                          : std::make_unique<ngc::LogFile>();
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }
    if (parser.isSet(logFile)) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            logOutput->write("ngc-appserver: " + message.toLocal8Bit());
        });
    }
    if (parser.isSet(log) || parser.isSet(logFile)) {
        config.log = [](const ngc::RequestLog &entry) {
            logOutput->write(
                entry.object.toLocal8Bit() + ' ' +
                (entry.method.isEmpty() ? QByteArrayLiteral("-") : entry.method.toLocal8Bit()) +
                ' ' + QByteArray::number(entry.milliseconds, 'f', 1) + " ms " +
                entry.outcome.toLocal8Bit());
        };
    }

    std::unique_ptr<ngc::AppServer> server;
    try {
        server = ngc::startServer(config);
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }
    std::printf("listening on %s:%d\n", qPrintable(config.http.host), server->port());
    std::fflush(stdout);

    // Polls so that it also ends when the server stops for another reason.
    std::atomic<bool> stopped{false};
    std::thread watcher([&server, &stopped, handled] {
        const timespec interval{0, 200 * 1000 * 1000};
        while (!stopped) {
            const int caught = sigtimedwait(&handled, nullptr, &interval);
            if (caught == SIGHUP) {
                logOutput->reopen();
            } else if (caught > 0) {
                server->stop();
                return;
            }
        }
    });
    server->wait();
    stopped = true;
    watcher.join();
    // What the server still says as it goes ends in its log too.
    server.reset();
    qInstallMessageHandler(nullptr);
    return 0;
}
