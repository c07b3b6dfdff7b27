SELECT KodCountry, tbPlat.UNN, tbPredpr.namePredpr, (isnull(tbTown.nameTown,'')+', '+isnull(tbPredpr.stHoFl,'')) As address
FROM consignors LEFT JOIN tbPredpr ON tbPredpr.idPredpr = consignors.idPredpr LEFT JOIN tbCountry ON tbCountry.idCountry = tbPredpr.idCountry
LEFT JOIN tbTown ON tbTown.idTown = tbPredpr.idTown
LEFT JOIN tbPredpr tbPlat ON tbPlat.idPredpr = tbPredpr.idPlat
WHERE idSender = :idSender AND compilingYear = :compilingYear AND number = :number
