INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider, providerStatus, specialDealGoods,
principalNumber, principalDate, pDeclaration, dateRelease, dateActualExport, pTaxesNumber, pTaxesDate, idRecipient,
recipientStatus, rDeclaration, rTaxesNumber, rTaxesDate, dateImport, contractNumber, contractDate, description,
totalCostVat, totalExcise, totalVat, totalCost)
VALUES (:idSender, :compilingYear, :number, :documentType, :dateTransaction, :idProvider, :providerStatus, :specialDealGoods,
:principalNumber, :principalDate, :pDeclaration, :dateRelease, :dateActualExport, :pTaxesNumber, :pTaxesDate, :idRecipient,
:recipientStatus, :rDeclaration, :rTaxesNumber, :rTaxesDate, :dateImport, :contractNumber, :contractDate, :description,
:totalCostVat, :totalExcise, :totalVat, :totalCost)
