DELETE FROM documents
WHERE  idSender = :idSender AND compilingYear = :compilingYear AND number = :number AND vidDoc=7 and code=606 and idDocument=:idDocument
