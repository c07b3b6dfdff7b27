#pragma once
// Key/value pairs of an ADO connection string ("Provider=SQLOLEDB.1;Data Source=srv;...").
// Keys are case-insensitive; values may be quoted with " or '.

#include <QString>
#include <utility>
#include <vector>

namespace db {

class ConnectionString {
public:
    static ConnectionString parse(const QString& text); // throws DbError on a malformed string
    QString value(const QString& key) const;            // empty when absent
    bool has(const QString& key) const;
    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }

private:
    std::vector<std::pair<QString, QString>> pairs_;
};

} // namespace db
