SELECT ISNULL(idPlat, P.idPredpr) as idPlat, UNN, namePredpr, (nameTown+', '+StHoFl) as address, (SELECT KodCountry FROM tbCountry WHERE idCountry = P.idCountry) AS PrCountryCode
FROM tbTown 
           RIGHT JOIN tbPredpr P ON P.idTown = tbTown.idTown 
           RIGHT JOIN tbNastrPredpr ON tbNastrPredpr.idPredpr = P.idPredpr
