SET dateformat dmy
-- Data2Q as SQLite plans it, line for line: SQLite runs a correlated EXISTS once per invoice of the sender; the same test as IN over the period's documents walks only those (ixDocumentsSenderPeriod).
if object_id('tempdb..#invoicesout','U') is NOT NULL
drop table #invoicesout

DECLARE @idPlat int, @First datetime, @Second datetime
-- SET @idPlat = :idPlat
-- SET @First = CAST(:First AS DATETIME)
-- SET @Second = CAST(:Second AS DATETIME)

SELECT pick = CAST(1 as bit), inv.idSender, sender.UNN as senderUNP, inv.compilingYear, inv.number, invoice, dateTransaction, documentType,providerStatus,
pDependentPerson = CASE provider.dependentPerson WHEN 1 THEN 'true' ELSE 'false' END,
pResidentsOfOffshore = CASE provider.residentsOfOffshore WHEN 1 THEN 'true' ELSE 'false' END,
specialDealGoods = CASE specialDealGoods WHEN 1 THEN 'true' ELSE 'false' END,
pBigCompany = CASE provider.bigCompany WHEN 1 THEN 'true' ELSE 'false' END,
providerCountry.KodCountry as pCountryCode, provider.UNN as pUNP,
provider.dopUNN as pBranchCode,provider.namePredpr as pName, (isnull(providerTown.nameTown,'')+', '+isnull(provider.stHoFl,'')) As pAddress, principalId, principalYear,
principalNumber, principalDate, VendorId, vendorYear, vendorNumber, vendorDate, pDeclaration, dateRelease, dateActualExport,
pTaxesNumber, pTaxesDate,
idRecipient,recipientStatus,
rDependentPerson = CASE recipient.dependentPerson WHEN 1 THEN 'true' ELSE 'false' END,
rResidentsOfOffshore = CASE recipient.residentsOfOffshore WHEN 1 THEN 'true' ELSE 'false' END,
rBigCompany = CASE recipient.bigCompany WHEN 1 THEN 'true' ELSE 'false' END,
recipientCountry.KodCountry as rCountryCode, recipient.UNN as rUNP,
recipient.dopUNN as rBranchCode, recipient.namePredpr as rName, (isnull(recipientTown.nameTown,'')+', '+isnull(recipient.stHoFl,'')) As rAddress, rDeclaration,
rTaxesNumber, rTaxesDate, dateImport,
contractNumber, contractDate, inv.[description], tbVendor.UNN as vUNP,
totalCostVat, totalExcise, totalVat, totalCost, ISNULL(invStatus,0) as invStatus,
(SELECT COUNT(*) FROM roster WHERE idSender=inv.idSender AND compilingYear=inv.compilingYear AND number=inv.number AND len(ISNULL(code, ''))=0 AND rate=10) AS BadR10Count
INTO #invoicesout
FROM invoices inv
LEFT JOIN tbPredpr sender ON sender.idPredpr = inv.idSender
LEFT JOIN tbPredpr provider ON provider.idPredpr = inv.idProvider LEFT JOIN tbCountry providerCountry ON providerCountry.idCountry = provider.idCountry
   LEFT JOIN tbTown providerTown ON providerTown.idTown = provider.idTown
LEFT JOIN tbPredpr recipient ON recipient.idPredpr = inv.idRecipient LEFT JOIN tbCountry recipientCountry ON recipientCountry.idCountry = recipient.idCountry
   LEFT JOIN tbTown recipientTown ON recipientTown.idTown = recipient.idTown
LEFT JOIN tbPredpr tbVendor ON tbVendor.idPredpr = inv.vendorId
LEFT JOIN history ON history.idSender = inv.idSender AND history.compilingYear = inv.compilingYear AND history.number = inv.number
LEFT JOIN documents doc ON doc.idSender = inv.idSender AND doc.compilingYear = inv.compilingYear AND doc.number = inv.number AND doc.vidDoc<>7
WHERE  (inv.idSender, inv.compilingYear, inv.number) IN (SELECT idSender, compilingYear, number FROM documents WHERE docDate BETWEEN @First AND @Second AND idSender = @idPlat AND vidDoc<>7) AND inv.idSender = @idPlat 
             AND ISNULL(history.invStatus,0) not in (6,7) 
--НЕ СТИРАТЬ1
--НЕ СТИРАТЬ2
--НЕ СТИРАТЬ3
