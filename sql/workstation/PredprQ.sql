SELECT    IdPredpr, NamePredpr
FROM         TbPredpr P
WHERE idGrPredpr in ( 25, 39, 41, 40 )
ORDER BY NamePredpr
