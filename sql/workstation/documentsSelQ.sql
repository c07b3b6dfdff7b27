SELECT idSender, compilingYear, number, documents.code, value, docDate, blankCode, isnull(seria,'') as seria, docNumber, refund, additionalValue
FROM documents LEFT JOIN docType ON docType.code = documents.code
WHERE idSender = :idSender AND compilingYear = :compilingYear AND number = :number
