#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace ngc {

class Statement;

// Raised when the database cannot be reached or a statement fails for a reason that is not the
// caller's input (the text carries the driver's message for the log, not for a user).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string &what, QString sqlState = {})
        : std::runtime_error(what), m_sqlState(std::move(sqlState))
    {
    }
    // `context` followed by the driver's message; keeps the SQLSTATE PostgreSQL reported.
    DatabaseError(const std::string &context, const QSqlError &error)
        : DatabaseError(context + ": " + error.text().toStdString(), error.nativeErrorCode())
    {
    }

    // PostgreSQL's SQLSTATE ("40P01"); empty when there is none (SQLite, a lost connection).
    const QString &sqlState() const { return m_sqlState; }
    // PostgreSQL aborted the transaction because it ran into a concurrent one (a serialization
    // failure or a deadlock): the same work run again from the start may well succeed.
    bool isConflict() const
    {
        return m_sqlState == QLatin1String("40001") || m_sqlState == QLatin1String("40P01");
    }

private:
    QString m_sqlState;
};

// Where the data lives, parsed from "sqlite:PATH", "sqlite::memory:" or
// "postgresql://user[:password]@host[:port]/database[?schema=NAME]".
struct DatabaseUrl {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString path; // SQLite file; empty for memory
    bool memory = false;
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString name;
    QString schema; // PostgreSQL: "?schema=NAME" puts the tables in that schema

    // Throws std::invalid_argument naming what is wrong.
    static DatabaseUrl parse(const QString &url);
};

// The server's storage. Every thread gets a connection of its own, opened on first use and closed
// when the thread ends (or with this object, for the thread that owns it): Qt connections may not
// cross threads. SQLite files run in WAL mode with a busy timeout, so readers never block the one
// writer; foreign keys are on everywhere.
class Database final {
public:
    explicit Database(const QString &url);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Tells SQLite, before it first starts, how this server uses it: a connection never serves
    // two threads at once (one per thread, see session()), so SQLite need not lock each one on
    // every call, and nothing reads its memory statistics. Those locks were a fifth of SQLite's
    // cost of reading an item. Call it before any connection opens; later calls change nothing.
    static void configureSqlite();

    const DatabaseUrl &url() const { return m_url; }
    bool isPostgres() const { return m_url.kind == DatabaseUrl::Kind::PostgreSQL; }

    // Exclusive use of the calling thread's connection for one request. An in-memory SQLite
    // database is shared by all threads through one cache, whose table locks do not wait, so its
    // sessions are serialised; files and PostgreSQL run sessions in parallel.
    class Session final {
    public:
        Session(Session &&) = default;
        QSqlDatabase &db() { return m_db; }
        bool isPostgres() const { return m_postgres; }
        // Closes the connection after a failure that may have broken it (a restarted PostgreSQL
        // server), with the statements prepared on it; the next session on this thread opens it
        // again.
        void discard();

    private:
        friend class Database;
        Session(const QSqlDatabase &db, bool postgres, std::unique_lock<std::recursive_mutex> lock)
            : m_db(db), m_postgres(postgres), m_lock(std::move(lock))
        {
        }
        QSqlDatabase m_db;
        bool m_postgres;
        std::unique_lock<std::recursive_mutex> m_lock;
    };
    Session session();

    // Keeps the set-up of a PostgreSQL database (its tables, their migrations, the demo data) to
    // one server at a time, for as long as it lives: servers started together on a new database
    // would otherwise each find the tables missing and create them twice. The others wait here,
    // then find the work done. SQLite needs nothing: its set-up transactions take the file's
    // write lock when they begin. Throws DatabaseError when the lock cannot be taken.
    class SetupLock final {
    public:
        explicit SetupLock(Session &session);
        ~SetupLock();
        SetupLock(const SetupLock &) = delete;
        SetupLock &operator=(const SetupLock &) = delete;

    private:
        QSqlDatabase m_db;
        bool m_held = false;
    };

    // The calling thread's statement for `sql` on `db`: prepared on first use and kept for the
    // next call with the same text, since compiling a join costs several times what running it
    // does. It runs on the handle beneath the Qt connection: SQLite's own (SqliteStatement) or
    // libpq's (PgStatement). Only values change between calls, so callers bind them anew each time and reset the
    // statement once read, so that it holds no snapshot or lock in between (Sql does both).
    // Throws DatabaseError when the statement cannot be prepared.
    static Statement &statement(QSqlDatabase &db, const QString &sql);
    // Drops the statement kept for `sql` on `db`, after it failed in a way that may have left it
    // unusable.
    static void forgetStatement(QSqlDatabase &db, const QString &sql);

private:
    QSqlDatabase open(const QString &connectionName) const;
    // Opens and sets up a connection; also after it was closed because it broke.
    void connect(QSqlDatabase &db) const;

    DatabaseUrl m_url;
    quint64 m_id;
    QString m_memoryUri;
    QString m_anchorName; // keeps a shared in-memory database alive between sessions
    std::recursive_mutex m_memoryMutex;
};

} // namespace ngc
