SELECT idPredpr, NamePredpr
FROM TbPredpr
WHERE IdPlat = (Select IdPredpr from tbNastrPredpr) or idGrPredpr in ( 25, 39, 41, 40 )
ORDER BY NamePredpr
