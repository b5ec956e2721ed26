#include <server/AppServer.h>
#include <server/ConfigFile.h>
#include <server/Database.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "ngc-appserver: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGTERM and SIGINT are taken by one thread with sigwait; blocking them before any other
    // thread starts keeps them away from the workers.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ngc::Database::configureSqlite();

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
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Most connections served at once; each open keep-alive connection holds "
                       "one (default 256)."),
        QStringLiteral("N"), QStringLiteral("256"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Load a data set at start: demo."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Write one line per request to stderr: object, method, milliseconds, "
                       "outcome."));
    parser.addOptions({listen, db, tokenFile, threads, seed, log});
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
    bool threadsOk = false;
    config.http.threads = parser.value(threads).toInt(&threadsOk);
    if (!threadsOk || config.http.threads < 1)
        return fail(QStringLiteral("--threads wants a positive number"));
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
    if (parser.isSet(log)) {
        auto mutex = std::make_shared<std::mutex>();
        config.log = [mutex](const ngc::RequestLog &entry) {
            std::lock_guard<std::mutex> lock(*mutex);
            std::fprintf(stderr, "%s %s %.1f ms %s\n", qPrintable(entry.object),
                         qPrintable(entry.method.isEmpty() ? QStringLiteral("-") : entry.method),
                         entry.milliseconds, qPrintable(entry.outcome));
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
    std::thread watcher([&server, &stopped, stopSignals] {
        const timespec interval{0, 200 * 1000 * 1000};
        while (!stopped) {
            if (sigtimedwait(&stopSignals, nullptr, &interval) > 0) {
                server->stop();
                return;
            }
        }
    });
    server->wait();
    stopped = true;
    watcher.join();
    return 0;
}
