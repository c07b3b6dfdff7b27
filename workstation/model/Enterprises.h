#pragma once
// Enterprises and the settings dialog's lists as the data module reads them: plain values.

#include <QString>
#include <QtGlobal>
#include <optional>

// The own enterprise's values (TDM::OwnEnterpriseValues); all empty when its row is not loaded.
struct OwnEnterpriseInfo {
    std::optional<qint64> idPlat;
    QString unn, namePredpr;
};

// An enterprise as the combos, the search dialog and the look-up by УНП list it.
struct Enterprise {
    qint32 idPredpr = 0;
    QString namePredpr;
};

// An action of the settings dialog's list.
struct Action {
    qint32 id = 0;    // null: 0
    QString name;
};

// An operation group of the settings dialog's grid with its flag as the grid left it.
struct OperationGroup {
    qint32 idGrOper = 0;
    bool flag = false;
};
