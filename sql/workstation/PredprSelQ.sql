SELECT idPredpr, namePredpr 
FROM tbPredpr 
WHERE UNN=:UNP
