#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace ngc {

// Raised when the database cannot be reached or a statement fails for a reason that is not the
// caller's input (the text carries the driver's message for the log, not for a user).
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
