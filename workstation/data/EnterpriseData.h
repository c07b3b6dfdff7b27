#pragma once
// The own enterprise, the subdivisions of both document sides and the counterparties: the
// data module's look-ups that the main window and every run need. Main thread.

#include "DataKinds.h"
#include "Dataset.h"
#include "Enterprises.h"

#include <exception>
#include <vector>

namespace dm_detail { struct Queries; }

class EnterpriseData {
public:
    // `startFailure`: the create handler's failure, told again by OwnPayerId.
    EnterpriseData(dm_detail::Queries& queries, const std::exception_ptr& startFailure);

    // The own enterprise's row (idPlat, UNN, namePredpr, address, PrCountryCode), loaded by
    // the create handler.
    db::Dataset& OwnEnterprise();
    // The own enterprise's values; all empty when its row is not loaded.
    OwnEnterpriseInfo OwnEnterpriseValues() const;
    // (Re)reads the own enterprise's row; the create handler does it at start.
    void LoadOwnEnterprise();
    bool OwnEnterpriseLoaded() const;
    // The own payer id; throws the create handler's failure when that left the own enterprise
    // unloaded, db::DbError when it is not loaded otherwise or its id does not fit the
    // invoice key.
    qint16 OwnPayerId();
    // The subdivisions of a side and the counterparties, by name; each list is read once, on
    // first use.
    std::vector<Enterprise> SubdivisionList(DocSide side);
    bool SubdivisionsLoaded(DocSide side) const;
    std::vector<Enterprise> CounterpartyList();

private:
    dm_detail::Queries* q_;
    const std::exception_ptr& startFailure_;
};
