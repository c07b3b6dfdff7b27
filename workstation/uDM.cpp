/*
 * Defines the global pointer DM and TDM's start-up code. The constructor builds six queries from
 * the SQL texts stored under "workstation/<name>", points the connection at the executable's
 * folder and defines NastrPredprQ's fields. DataModuleCreate then connects using the first line of
 * MdbConnect.ini and runs the start-up queries in a fixed order.
 */
#include "uDM.h"

#include "text/Cp1251.h"

#include <QDir>

TDM* DM = nullptr;

namespace {
db::Query sqlQuery(db::Connection& c, const char* name)
{
    return db::Query::fromSql(c, QStringLiteral("workstation/") + QLatin1String(name));
}
} // namespace

// MDBConnect is declared before every query member, so it is already constructed when these
// initialisers pass it to sqlQuery.
TDM::TDM(const QString& exeDir)
    : ChangeColl(sqlQuery(MDBConnect, "ChangeColl")),
      invoicesDelQ(sqlQuery(MDBConnect, "invoicesDelQ")),
      NastrPredprQ(sqlQuery(MDBConnect, "NastrPredprQ")),
      PredprQ(sqlQuery(MDBConnect, "PredprQ")),
      PredprQBuh(sqlQuery(MDBConnect, "PredprQBuh")),
      RecipientQ(sqlQuery(MDBConnect, "RecipientQ")),
      exeDir_(exeDir)
{
    MDBConnect.setBaseDir(exeDir);
    NastrPredprQ.defineField(QStringLiteral("idPlat"), db::FieldType::Int, 0, true);
    NastrPredprQ.defineField(QStringLiteral("UNN"), db::FieldType::Text, 20);
    NastrPredprQ.defineField(QStringLiteral("namePredpr"), db::FieldType::Text, 150);
    NastrPredprQ.defineField(QStringLiteral("address"), db::FieldType::Text, 177, true);
    NastrPredprQ.defineField(QStringLiteral("PrCountryCode"), db::FieldType::Text, 100, true);
}

void TDM::DataModuleCreate()
{
    // Only the first line is the connection string; it is used as it stands.
    const QString connectionString =
        text::readFirstLineCp1251(QDir(exeDir_).filePath(QStringLiteral("MdbConnect.ini")));
    // Closing first lets a second call reconnect with a freshly read connection string.
    MDBConnect.close();
    MDBConnect.setConnectionString(connectionString);
    MDBConnect.open();
    ChangeColl.exec();
    invoicesDelQ.exec();
    // Close-then-open re-runs the query on the new connection.
    NastrPredprQ.close();
    NastrPredprQ.open();
    PredprQBuh.close();
    PredprQBuh.open();
}
