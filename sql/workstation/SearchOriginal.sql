SET dateformat dmy

SELECT doc.docDate, inv.number, inv.totalCost, inv.totalVat, inv.totalCostVat, recipient.namePredpr
FROM invoices inv 
LEFT JOIN documents doc ON inv.idSender=doc.idSender and  inv.compilingYear=doc.compilingYear and  inv.number=doc.number
LEFT JOIN tbPredpr recipient ON recipient.idPredpr = inv.idRecipient LEFT JOIN tbCountry recipientCountry ON recipientCountry.idCountry = recipient.idCountry
--CHANGED WHERE
