DELETE FROM documents
WHERE  idSender = :idSender AND compilingYear = :compilingYear AND number = :number AND vidDoc=7 and docNumber=:docNumber and docDate=:docDate
