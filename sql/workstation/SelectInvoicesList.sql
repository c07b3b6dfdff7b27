SET DATEFORMAT DMY

SELECT inv.compilingYear, inv.number
FROM invoices inv
LEFT JOIN tbPredpr pr ON pr.idPredpr = inv.idSender
LEFT JOIN history h ON inv.idSender=h.idSender AND inv.compilingYear=h.compilingYear AND inv.number=h.number
WHERE (dateTransaction BETWEEN :First AND :Second ) AND (inv.idSender=:idSender) 
AND (ISNULL(h.invStatus,0) not in (6,7))
ORDER BY inv.compilingYear, inv.number
