UPDATE 
invoices 
SET pTaxesNumber=:pTaxesNumber, pTaxesDate=:pTaxesDate, pDeclaration=:pDeclaration, dateRelease=:dateRelease, dateActualExport=:dateActualExport
WHERE (idSender=:sender) and (compilingYear=:year) and (number=:number)

