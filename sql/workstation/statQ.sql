SET DATEFORMAT DMY

SELECT COUNT(*) as [COUNT] 
FROM history
LEFT JOIN invoices ON invoices.idSender = history.idSender AND invoices.compilingYear = history.compilingYear AND invoices.number = history.number
WHERE  (ISNULL(InvStatus,0) = :InvStatus) AND (dateTransaction BETWEEN :First AND :Second)
-- Условие типа ЭСЧФ
