SET DATEFORMAT DMY
SELECT p.UNN as senderUNP, h.* 
FROM history h
LEFT JOIN invoices i ON i.idSender = h.idSender AND i.compilingYear = h.compilingYear AND i.number = h.number
LEFT JOIN tbPredpr p ON p.idPredpr = h.idSender
WHERE dateTransaction BETWEEN :First AND :Second
-- Условие выборки ЭСЧФ
