/*
 * Keeps the process-wide map from ProgID to maker behind one mutex, and creates connectors from
 * it.
 */
#include "PortalConnector.h"

#include <map>
#include <mutex>

namespace {

std::mutex registryMutex;

std::map<QString, ConnectorMaker>& registry()
{
    static std::map<QString, ConnectorMaker> makers;
    return makers;
}

} // namespace

void RegisterConnectorMaker(const QString& progId, ConnectorMaker maker)
{
    std::lock_guard lock(registryMutex);
    if (maker)
        registry()[progId] = std::move(maker);
    else
        registry().erase(progId);
}

std::unique_ptr<IEVatService> CreateConnector(const QString& progId)
{
    // The maker is copied under the lock and called after the lock is released, so a maker may
    // itself register makers without deadlocking. A maker that returns null is refused as well.
    ConnectorMaker maker;
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry().find(progId);
        if (it != registry().end())
            maker = it->second;
    }
    // The system's text for a class that is not registered, as the platform words it.
    if (!maker)
        throw EConnectorError(QStringLiteral("Недопустимая строка с указанием класса, ProgID: \"%1\"").arg(progId));
    std::unique_ptr<IEVatService> connector = maker();
    if (!connector)
        throw EConnectorError(QStringLiteral("Не удалось создать объект, ProgID: \"%1\"").arg(progId));
    return connector;
}
