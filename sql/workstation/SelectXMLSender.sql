SELECT idPredpr
FROM tbPredpr
WHERE UNN=:UNN and ISNULL(dopUNN,1)=:dopUNN

