SELECT    IdPredpr, NamePredpr,
(SELECT UNN FROM tbPredpr WHERE idPredpr = P.idPlat) as UNN
FROM         TbPredpr P
WHERE 
p.IdPlat in (Select IdPredpr from tbNastrPredpr)
ORDER BY NamePredpr
