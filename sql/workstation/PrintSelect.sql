SET DATEFORMAT DMY

SELECT inv.compilingYear,inv.number,doc.docNumber,doc.docDate,inv.totalCost,inv.totalExcise,inv.totalVat,inv.totalCostVat,ISNULL(his.invStatus,0) as invStatus, 
pr.UNN+CASE WHEN (pr.dopUNN IS NOT NULL) AND (pr.dopUNN>1) THEN ' '+CAST(pr.dopUNN AS VARCHAR) ELSE ''  END+' - '+pr.namePredpr as namePredpr
FROM invoices inv 
LEFT JOIN history his ON inv.idSender = his.idSender AND inv.compilingYear = his.compilingYear AND inv.number = his.number
LEFT JOIN documents doc ON doc.idSender = his.idSender AND doc.compilingYear = his.compilingYear AND doc.number = his.number
LEFT JOIN tbPredpr pr ON pr.idPredpr= inv.idRecipient
WHERE his.idSender=(Select idPredpr FROM tbNastrPredpr) AND doc.docDate BETWEEN :First AND :Second 
-- Условие по конкретному получателю
ORDER BY inv.compilingYear, inv.number ASC
