#include <widgets/TADOIBQuery.h>

#include <data/TDataSource.h>
#include <data/TField.h>
#include <services/HostContext.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ngc;

namespace {

const QStringList kMarcaSql = {
    QStringLiteral("SELECT"),
    QStringLiteral("   MARCA.CDMARCA,"),
    QStringLiteral("   MARCA.NMMARCA"),
    QStringLiteral("FROM"),
    QStringLiteral("   MARCA"),
    QStringLiteral("WHERE"),
    QStringLiteral("   (MARCA.CDMARCA = :P_CDMARCA OR :P_TCDMARCA = 'T')")};

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
}

// The shared database on SQLite (always) or PostgreSQL (when NGC_TEST_PG_URL names a server),
// with a few brands and payment forms.
class QueryTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        const QString kind = QString::fromLatin1(GetParam());
        if (kind == QStringLiteral("sqlite")) {
            ASSERT_TRUE(dir.isValid());
            url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("shared.db"));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), setupName);
            db.setDatabaseName(dir.filePath(QStringLiteral("shared.db")));
            ASSERT_TRUE(db.open());
            fill(db);
        } else {
            const QString server = qEnvironmentVariable("NGC_TEST_PG_URL");
            if (server.isEmpty())
                GTEST_SKIP() << "NGC_TEST_PG_URL is not set";
            // A database of its own, so that nothing else on the server is touched.
            pgName = QStringLiteral("ngc_widgets_%1").arg(QCoreApplication::applicationPid());
            QUrl admin(server);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), setupName);
                db.setHostName(admin.host());
                db.setPort(admin.port());
                db.setUserName(admin.userName());
                db.setPassword(admin.password());
                db.setDatabaseName(admin.path().mid(1));
                ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
                run(db, QStringLiteral("DROP DATABASE IF EXISTS ") + pgName);
                run(db, QStringLiteral("CREATE DATABASE ") + pgName);
                db.close();
                db.setDatabaseName(pgName);
                ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
                fill(db);
            }
            admin.setPath(QLatin1Char('/') + pgName);
            url = admin.toString();
        }
        saved = HostContext::instance().sharedDb;
        HostContext::instance().sharedDb = url;
    }
    void TearDown() override
    {
        HostContext::instance().sharedDb = saved;
        if (QSqlDatabase::contains(setupName)) {
            {
                QSqlDatabase db = QSqlDatabase::database(setupName, false);
                if (!pgName.isEmpty()) {
                    // Drop the test database from the server's own maintenance database.
                    for (const QString &name : QSqlDatabase::connectionNames())
                        if (name.startsWith(QStringLiteral("ngc-shared-")))
                            QSqlDatabase::database(name, false).close();
                    db.close();
                    db.setDatabaseName(QUrl(qEnvironmentVariable("NGC_TEST_PG_URL")).path().mid(1));
                    if (db.open())
                        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgName);
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(setupName);
        }
    }
    void fill(QSqlDatabase &db)
    {
        run(db, QStringLiteral("CREATE TABLE MARCA (CDMARCA VARCHAR(5) PRIMARY KEY, "
                               "NMMARCA VARCHAR(40))"));
        run(db, QStringLiteral("INSERT INTO MARCA VALUES ('00001', 'Alfa'), ('00002', 'Beta'), "
                               "('00003', 'Uma marca de nome bem mais longo')"));
        run(db, QStringLiteral("CREATE TABLE FORMPGTO (CDFORMPGTO VARCHAR(2), NMFORMPGTO "
                               "VARCHAR(30), IDTIPODTPGTO VARCHAR(4), VRTAXA NUMERIC(5,2))"));
        run(db, QStringLiteral("INSERT INTO FORMPGTO VALUES ('01', 'A vista', 'DD', 1.5), "
                               "('02', '30 dias', 'DF', NULL)"));
    }
    void declareMarca(TADOIBQuery &query)
    {
        query.SetSQL(kMarcaSql);
        query.DataSet().AddField({QStringLiteral("CDMARCA"), FieldType::String, 5});
        query.DataSet().AddField({QStringLiteral("NMMARCA"), FieldType::String, 20});
        query.DataSet().FieldByName(QStringLiteral("CDMARCA")).DisplayLabel =
            QStringLiteral("Código");
        query.DataSet().FieldByName(QStringLiteral("NMMARCA")).DisplayLabel =
            QStringLiteral("Nome");
    }

    QTemporaryDir dir;
    QString url;
    QString saved;
    QString pgName;
    const QString setupName = QStringLiteral("widgets-test-setup");
};

} // namespace

TEST_P(QueryTest, AParameterUsedTwiceSelectsEveryRowOrOne)
{
    TADOIBQuery query(QStringLiteral("qryMarca"));
    declareMarca(query);
    EXPECT_EQ(query.ParamNames(),
              QStringList({QStringLiteral("P_CDMARCA"), QStringLiteral("P_TCDMARCA")}));
    query.ParamByName(QStringLiteral("P_CDMARCA")).SetAsString(QString());
    query.ParamByName(QStringLiteral("P_TCDMARCA")).SetAsString(QStringLiteral("T"));
    query.Open();
    EXPECT_EQ(query.DataSet().RecordCount(), 3);

    query.Close();
    query.ParamByName(QStringLiteral("p_tcdmarca")).SetAsString(QString());
    query.ParamByName(QStringLiteral("P_CDMARCA")).SetAsString(QStringLiteral("00002"));
    query.Open();
    ASSERT_FALSE(query.IsEmpty());
    EXPECT_EQ(query.DataSet().RecordCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NMMARCA")).AsString(), QStringLiteral("Beta"));

    query.Close();
    query.ParamByName(QStringLiteral("P_CDMARCA")).SetAsString(QStringLiteral("x' OR '1'='1"));
    query.Open();
    EXPECT_TRUE(query.IsEmpty()) << "a value is bound, never spliced into the SQL";

    // Another text is run as it now stands, its parameter keeping its value.
    query.SetSQL({QStringLiteral("SELECT CDMARCA, NMMARCA FROM MARCA WHERE CDMARCA > :P_CDMARCA")});
    query.ParamByName(QStringLiteral("P_CDMARCA")).SetAsString(QStringLiteral("00001"));
    query.Open();
    EXPECT_EQ(query.DataSet().RecordCount(), 2);
}

TEST_P(QueryTest, DeclaredFieldsKeepTheirPresentationAndTheRowsCanOnlyBeListed)
{
    TADOIBQuery query(QStringLiteral("qryMarca"));
    declareMarca(query);
    query.ParamByName(QStringLiteral("P_TCDMARCA")).SetAsString(QStringLiteral("T"));
    query.Open();
    TDataSource source(QStringLiteral("dtsPesqMarca"), &query.DataSet());
    TClientDataSet &ds = query.DataSet();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDMARCA")).DisplayName(), QStringLiteral("Código"));
    ASSERT_TRUE(ds.Locate(QStringLiteral("CDMARCA"), QStringLiteral("00003")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMARCA")).AsString().size(), 20)
        << "cut to the declared size";

    EXPECT_THROW(ds.Edit(), DataSetError);
    EXPECT_THROW(ds.Append(), DataSetError);
    EXPECT_THROW(ds.Delete(), DataSetError);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_P(QueryTest, WithoutDeclaredFieldsTheResultsColumnsAreTaken)
{
    TADOIBQuery query(QStringLiteral("qryPesqFormPgto"));
    query.SetSQL({QStringLiteral("SELECT"), QStringLiteral("   CDFORMPGTO,"),
                  QStringLiteral("   NMFORMPGTO,"), QStringLiteral("   IDTIPODTPGTO"),
                  QStringLiteral("FROM"), QStringLiteral("   FORMPGTO"), QStringLiteral("WHERE"),
                  QStringLiteral("  (CDFORMPGTO = :P_CDFORMPGTO OR :P_TFORMPGTO = 'T')"),
                  QStringLiteral("ORDER BY CDFORMPGTO")});
    query.ParamByName(QStringLiteral("P_TFORMPGTO")).SetAsString(QStringLiteral("T"));
    query.Open();
    TClientDataSet &ds = query.DataSet();
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.Fields(0).FieldName(), QStringLiteral("CDFORMPGTO"));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMFORMPGTO")).AsString(), QStringLiteral("A vista"));
    EXPECT_EQ(query.Active(), true);
}

TEST_P(QueryTest, AFailingQueryReportsItAndStaysClosed)
{
    TADOIBQuery query(QStringLiteral("qryMarca"));
    query.SetSQL({QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE WHERE X = :P")});
    try {
        query.Open();
        FAIL() << "no error";
    } catch (const QueryError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("qryMarca: ")));
    }
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.ParamByName(QStringLiteral("P_OUTRO")), QueryError);
}

INSTANTIATE_TEST_SUITE_P(SharedDatabase, QueryTest, ::testing::Values("sqlite", "postgresql"));

TEST(SharedDatabase, ParametersAreFoundOutsideQuotesOnly)
{
    TADOIBQuery query;
    query.SetSQL({QStringLiteral("SELECT ':NAO', \":TAMBEM_NAO\", X::text FROM T"),
                  QStringLiteral("WHERE A = :UM AND B = :dois AND C = :UM")});
    EXPECT_EQ(query.ParamNames(), QStringList({QStringLiteral("UM"), QStringLiteral("DOIS")}));
    query.ParamByName(QStringLiteral("UM")).SetAsString(QStringLiteral("1"));
    query.SetSQL({QStringLiteral("SELECT :UM")});
    EXPECT_EQ(query.ParamByName(QStringLiteral("UM")).AsString(), QStringLiteral("1"))
        << "a parameter the new SQL still has keeps its value";
}

TEST(SharedDatabase, ADatabaseThatCannotBeOpenedIsNamedWithoutItsPassword)
{
    const QString saved = HostContext::instance().sharedDb;
    const struct {
        const char *url;
        const char *named;
    } cases[] = {
        {"", "NGC_SHARED_DB"},
        {"sqlite:/nao/existe/shared.db", "sqlite:/nao/existe/shared.db"},
        {"postgresql://ngc:segredo@127.0.0.1:1/base?connect_timeout=2", "127.0.0.1:1/base"},
        {"mysql://x", "mysql://x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        HostContext::instance().sharedDb = QString::fromLatin1(c.url);
        TADOIBQuery query(QStringLiteral("qryMarca"));
        query.SetSQL({QStringLiteral("SELECT 1")});
        try {
            query.Open();
            ADD_FAILURE() << "no error";
        } catch (const QueryError &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.named))) << e.what();
            EXPECT_FALSE(message.contains(QStringLiteral("segredo"))) << e.what();
        }
    }
    HostContext::instance().sharedDb = saved;
}
