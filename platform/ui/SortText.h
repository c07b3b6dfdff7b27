#pragma once
// Client-side sort orders written as text, as data sets take them:
// "NameVid ASC, Tarnum DESC", "[compilingYear], [number] DESC".

#include "db/Dataset.h"

#include <QString>
#include <vector>

namespace ui {

// Items are separated by commas; each is a field name, bare or in [brackets], optionally
// followed by ASC or DESC (any letter case; ascending when absent). An empty text gives no
// keys. Throws db::DbError naming the item for anything else.
std::vector<db::SortKey> parseSortText(const QString& text);

// "name ASC, other DESC".
QString sortText(const std::vector<db::SortKey>& keys);

} // namespace ui
