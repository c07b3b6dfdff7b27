SELECT idPredpr, namePredpr 
FROM tbPredpr 
WHERE idPlat <> (SELECT idPredpr FROM tbNastrPredpr) AND idPredpr = idPlat
Order By namePredpr
