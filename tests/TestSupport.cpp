#include "TestSupport.h"

#include "DemoData.h"

#include <stdexcept>

namespace testing_support {

QString DemoDb::connectionString() const
{
    return QStringLiteral("Provider=SQLite;Data Source=%1;Buh=%2").arg(mainFile, buhFile);
}

std::unique_ptr<DemoDb> makeDemoDb(int documents, bool legacy)
{
    auto demo = std::make_unique<DemoDb>();
    if (!demo->dir.isValid())
        throw std::runtime_error("cannot create a temporary folder: " +
                                 demo->dir.errorString().toStdString());
    demo->mainFile = demo->dir.filePath(QStringLiteral("sarvik.db"));
    demo->buhFile = demo->dir.filePath(QStringLiteral("sarvik-buh.db"));
    demo::Options options;
    options.documents = documents;
    options.legacy = legacy;
    demo::createDemoDatabases(demo->mainFile, demo->buhFile, options);
    return demo;
}

std::unique_ptr<db::Connection> openDemo(const DemoDb& demo)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setBaseDir(demo.dir.path());
    connection->setConnectionString(demo.connectionString());
    connection->open();
    return connection;
}

} // namespace testing_support
