SELECT idPredpr, namePredpr 
FROM tbPredpr
-- Условие WHERE
-- Условие поиска
ORDER BY namePredpr
